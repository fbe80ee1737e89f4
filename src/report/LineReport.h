// The counts of a production line from its log: per station and in total.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "production/LogRecord.h"

struct TFailureCount {
  std::string Kind;
  std::string Area;  // empty when the failure named none
  int Count = 0;
};

struct THourCount {
  std::time_t Hour = 0;  // the hour's start
  int Chips = 0;
};

struct TStationReport {
  std::string Station;  // empty for the total
  int Chips = 0;        // every chip logged, good or failed
  int Ok = 0;
  int Failed = 0;
  int NumbersUsed = 0;                  // chips that carry a serial number
  std::time_t First = 0, Last = 0;      // when the first and the last chip were done; with Chips > 0
  std::optional<double> ChipsPerHour;   // from the first chip's start to the last's end; one decimal
  std::vector<TFailureCount> Failures;  // by kind, then area
  std::vector<THourCount> PerHour;      // the hours that had chips, in order
};

struct TLineReport {
  std::vector<TStationReport> Stations;  // by name
  TStationReport Total;
};

// A record's station: its own, or in the CSV log of one bench its port.
std::string StationOf(const TLogRecord& record);

// The counts of the records done at or after since.
TLineReport MakeLineReport(const std::vector<TLogRecord>& records, std::optional<std::time_t> since = {});

// Failures summed over their areas, by kind.
std::vector<TFailureCount> FailuresByKind(const std::vector<TFailureCount>& failures);
