// The command line of quenzil-cli, parsed.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/TView.h"

enum class TAnswerPolicy { Ask, Yes, No };

struct TCliOptions {
  std::string Command;  // program, read, verify, blank, erase, id, calib, fuses, sum, chips, ports, board
  std::string File;     // FILE of program, read, verify, fuses, sum; "-" for standard input or output
  std::string Pattern;  // PATTERN of chips
  std::optional<std::string> Chip;
  std::vector<std::string> Ports;  // numbers 1..9 or device paths; empty: pro.dat's
  std::optional<int> BoardType;
  std::optional<bool> Icsp;
  std::optional<bool> IgnoreBlankCheck;
  std::optional<bool> VerifyAll;      // the verify pass after programming reads the whole chip
  std::optional<int> CalInsertStyle;  // 0 prompt, 1 insert the chip's value, 2 use the file's
  std::optional<bool> EepromOverride;
  std::string ChipFile;
  TAnswerPolicy Answers = TAnswerPolicy::Ask;
  std::set<TQuestion> Allowed;  // questions answered by their own option
  bool DryRun = false;
  bool Quiet = false;
  bool Verbose = false;
  bool Json = false;
  std::string TraceFile;
  // Production: a serial number written into each chip, a log line per chip.
  std::string Serial;    // START[:STEP]; empty: none
  std::string SerialAt;  // ROM word or EEPROM byte address
  std::string SerialAs = "retlw";
  int SerialWidth = 0;  // 0: as many bytes as START needs
  bool SerialBurnFailed = false;
  bool SerialOverwrite = false;
  std::string LogFile;
  // The line's database: its URL (never with a password), the series of
  // serial numbers, the station's name; `db ACTION URL` maintains it.
  std::string DbUrl;
  std::string Series;
  std::string Station;
  std::string DbAction;
  // report: only chips done since this time; the page to write.
  std::string Since;
  std::string HtmlFile;
  // A board's process of a run on several boards: questions and progress go
  // to the parent, which shows them.
  bool ForParent = false;
  // FILE as messages and the log name it, when FILE is the parent's copy of it.
  std::string FileName;
  // The original arguments, for the processes of several boards.
  std::vector<std::string> Args;
};

// Parses argv. Returns an exit status when the run ends here (help, version,
// usage error), nullopt to go on.
std::optional<int> ParseCliOptions(int argc, char** argv, TCliOptions& options);

// The commands, in the order --help lists them.
const std::vector<std::string>& CommandNames();
