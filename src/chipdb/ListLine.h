// One LIST line of a chip record: a configuration setting with its options.
#pragma once

#include <string>
#include <vector>

struct TListOption {
  std::string Name;
  std::string Value;  // "3FFB", or "3FFF&3FFF" in a two-word chip
};

struct TListLine {
  int Number = 0;  // LIST n
  int Fuse = 0;    // FUSE m: the configuration word
  std::string Label;
  std::vector<TListOption> Options;
};

enum class TListParse { NotList, Bad, Ok };

// Reads a line of a record's LIST part. NotList: the line is the record's
// separator. Bad: a LIST line that breaks the grammar, including a FUSE number
// outside 1..fuseCount and a second word that is not FUSE (the reader needs
// the word number). The LIST number is only read, not checked.
TListParse ParseListLine(std::string line, int fuseCount, TListLine& out);
