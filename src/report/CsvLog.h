// The production log's CSV file read back into records. The file is outside
// input: a line that does not make sense is left out and named by its number,
// the rest is still read.
#pragma once

#include <string>
#include <vector>

#include "production/LogRecord.h"

struct TDamagedLine {
  int Line = 0;  // from 1
  std::string Reason;
};

struct TCsvLog {
  std::vector<TLogRecord> Records;
  std::vector<TDamagedLine> Damaged;
};

// The fields of one CSV line; false when a quoted field is not closed or a
// quote stands inside an unquoted field.
bool SplitCsvLine(const std::string& line, std::vector<std::string>& fields);

// Reads the log at path; false with the reason when it cannot be read at all
// (missing, not a regular file, a read error).
bool ReadCsvLog(const std::string& path, TCsvLog& log, std::string& error);

// The same from the file's lines, for a log already in memory.
TCsvLog ParseCsvLog(const std::vector<std::string>& lines);
