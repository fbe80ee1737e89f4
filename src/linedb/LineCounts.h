// The line's totals from its database, so every station sees the whole
// line's chips, not only its own.
#pragma once

#include <string>

class TPgConnection;

struct TLineCounts {
  int Chips = 0;  // every chip logged, good or failed
  int Ok = 0;
  int Failed = 0;
};

// The chips of one series (all when empty); false with the reason.
bool ReadLineCounts(TPgConnection& db, const std::string& series, TLineCounts& counts, std::string& error);

// Whether the database knows the series: defined, or named by a log row.
bool SeriesKnown(TPgConnection& db, const std::string& series, bool& known, std::string& error);
