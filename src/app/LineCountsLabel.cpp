#include "app/LineCountsLabel.h"

#include "linedb/LineCounts.h"

std::string WithLineCounts(const std::string& caption, TPgConnection& db, const std::string& series) {
  TLineCounts line;
  std::string error;
  if (!ReadLineCounts(db, series, line, error)) return caption;
  return caption + "  Line: done " + std::to_string(line.Chips) + "  failed " + std::to_string(line.Failed);
}
