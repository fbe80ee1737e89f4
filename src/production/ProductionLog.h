// The production log: one CSV line per chip, appended by every process of a
// bench to the same file.
#pragma once

#include <ctime>
#include <string>

#include "protocol/Outcome.h"

struct TLogEntry {
  std::time_t Time = 0;  // when the chip was done
  std::string Port;      // the port's number or device
  std::string Board;     // the board model's name
  std::string Chip;
  std::string File;
  std::string Checksum;   // the file's: "0x9A78", empty when the image has none
  std::string Crc32;      // "0x8E9E6AA1"
  std::string Serial;     // the chip's serial number, empty without one
  std::string Operation;  // "program", "verify", ...
  TOutcome Outcome;
  double Seconds = 0;
  // What was written to the chip, its serial number in: the file's sums
  // without one, empty when nothing was written.
  std::string ChipChecksum, ChipCrc32;
};

// The header line, and one entry as a line; both end with CR LF. Text
// fields have their control bytes replaced, and one that a spreadsheet would
// take for a formula (starting with =, +, - or @) starts with a quote.
std::string LogHeader();
std::string LogLine(const TLogEntry& entry);

// A CSV field, quoted when it holds a comma, a quote, a line break or a
// space at either end.
std::string CsvField(const std::string& text);

// ISO 8601 local time with the offset: 2026-12-16T09:41:07+01:00.
std::string IsoLocalTime(std::time_t time);

class TProductionLog {
 public:
  TProductionLog() = default;
  ~TProductionLog();
  TProductionLog(const TProductionLog&) = delete;
  TProductionLog& operator=(const TProductionLog&) = delete;

  // Opens the file for appending, made when missing, and writes the header
  // when it is empty. False with the reason, also for a file that is not a
  // regular file (a pipe would hold the run).
  bool Open(const std::string& path, std::string& error);
  // Appends the entry's line in one write, so that the lines of processes
  // sharing the file never mix, and syncs it: a chip logged stays logged
  // through a power cut. False with the reason when the line was not written
  // whole: the bench must stop before the next chip.
  bool Append(const TLogEntry& entry, std::string& error);

 private:
  void Close();
  int FFd = -1;
  std::string FPath;
};
