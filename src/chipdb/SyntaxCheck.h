// The check every load of the chip file runs.
#pragma once

#include <string>

#include "base/VclTypes.h"

constexpr int kHeaderLines = 18;
constexpr int kMaxListLines = 34;
// The shipped list is about 120 KB; a file far past this is no chip list and
// is not read into memory.
constexpr size_t kMaxChipListBytes = 16 * 1024 * 1024;

// Walks the chip file's lines; returns -1 when all pass, otherwise the index
// of the first line that fails (the number of lines when the last record
// stops before its 18th header line). Header lines are replaced by their
// normalised form; checkName receives the last CHIPNAME value accepted.
int SyntaxCheckChipList(TStringList& lines, std::string& checkName);

// A header line as the check stores it: upper case, no blanks or controls.
std::string NormaliseHeaderLine(const std::string& line);
