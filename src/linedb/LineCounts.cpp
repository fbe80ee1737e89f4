#include "linedb/LineCounts.h"

#include "linedb/DbText.h"
#include "linedb/PgConnection.h"

bool ReadLineCounts(TPgConnection& db, const std::string& series, TLineCounts& counts, std::string& error) {
  TPgResult r;
  if (!db.Exec("SELECT count(*), count(*) FILTER (WHERE result = 'ok') FROM log WHERE ($1 = '' OR series = $1)",
               {DbText(series)}, r, error) ||
      r.Rows() != 1)
    return false;
  counts.Chips = std::stoi(r.Text(0, 0));
  counts.Ok = std::stoi(r.Text(0, 1));
  counts.Failed = counts.Chips - counts.Ok;
  return true;
}

bool SeriesKnown(TPgConnection& db, const std::string& series, bool& known, std::string& error) {
  TPgResult r;
  if (!db.Exec("SELECT EXISTS (SELECT 1 FROM series WHERE name = $1) OR EXISTS (SELECT 1 FROM log WHERE series = $1)",
               {DbText(series)}, r, error) ||
      r.Rows() != 1)
    return false;
  known = r.Text(0, 0) == "t";
  return true;
}
