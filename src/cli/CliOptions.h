// The command line of quenzil-cli, parsed.
#pragma once

#include <optional>
#include <string>
#include <vector>

enum class TAnswerPolicy { Ask, Yes, No };

struct TCliOptions {
  std::string Command;  // program, read, verify, blank, erase, id, calib, fuses, chips, ports, board
  std::string File;     // FILE of program, read, verify, fuses
  std::string Pattern;  // PATTERN of chips
  std::optional<std::string> Chip;
  std::vector<std::string> Ports;  // numbers 1..9 or device paths; empty: pro.dat's
  std::optional<int> BoardType;
  std::optional<bool> Icsp;
  std::optional<bool> IgnoreBlankCheck;
  std::optional<int> CalInsertStyle;  // 0 prompt, 1 insert the chip's value, 2 use the file's
  std::optional<bool> EepromOverride;
  std::string ChipFile;
  TAnswerPolicy Answers = TAnswerPolicy::Ask;
  bool Quiet = false;
  bool Verbose = false;
  bool Json = false;
  std::string TraceFile;
  // The original arguments, for the processes of several boards.
  std::vector<std::string> Args;
};

// Parses argv. Returns an exit status when the run ends here (help, usage
// error), nullopt to go on.
std::optional<int> ParseCliOptions(int argc, char** argv, TCliOptions& options);
