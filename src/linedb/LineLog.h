// The production log in the line's database: one row per chip, the CSV log's
// columns plus the station and the series.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "production/LogRecord.h"
#include "production/ProductionLog.h"

class TPgConnection;

// Writes the entry's row, committed when this returns true; false with the
// reason: the station must stop before the next chip.
bool AppendLogRow(TPgConnection& db, const TLogEntry& entry, const std::string& station, const std::string& series,
                  std::string& error);

// The rows of one series (all when empty) done at or after `since` (all when
// 0), oldest first. Empty with the reason in `error` when they cannot be read.
std::vector<TLogRecord> ReadLogRecords(TPgConnection& db, const std::string& series, std::time_t since,
                                       std::string& error);
