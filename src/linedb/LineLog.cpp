/*
 * Stores one chip's outcome as a row of the table log and turns rows back into records. Writing
 * and reading share one column list, with the time put in front of it as seconds since the epoch,
 * so parameters and result cells follow the same order. The outcome is flattened to text on the
 * way in and comes back as a flag and three strings. A failed statement is reported through
 * `error`.
 */
#include "linedb/LineLog.h"

#include <charconv>

#include "base/PrintableText.h"
#include "image/HexDigits.h"
#include "linedb/DbText.h"
#include "linedb/PgConnection.h"

namespace {

// The order is a contract: $2 to $18 in AppendLogRow and the running index in ReadLogRecords both
// follow these 17 names. The time stays out because it needs a conversion in each direction.
constexpr const char* kColumns =
    "station, series, port, board, chip, file, checksum, crc32, serial, operation, result, failure_kind,"
    " failure_area, failure_address, duration_s, chip_checksum, chip_crc32";

}  // namespace

bool AppendLogRow(TPgConnection& db, const TLogEntry& e, const std::string& station, const std::string& series,
                  std::string& error) {
  const bool completed = e.Outcome.Kind == TOutcomeKind::Completed;
  // A negative address means the failure has no place; address 0 is a real one and is logged.
  const bool located = !completed && e.Outcome.Address >= 0;
  char seconds[32];
  // to_chars writes a point whatever the locale, so 12.3 becomes "12.30" and PostgreSQL can read
  // it as a number. It adds no terminator, hence the end pointer.
  auto end = std::to_chars(seconds, seconds + sizeof seconds, e.Seconds, std::chars_format::fixed, 2).ptr;
  auto text = [](const std::string& s) -> std::optional<std::string> { return DbText(PrintableText(s, false)); };
  const std::vector<std::optional<std::string>> params = {std::to_string(static_cast<long long>(e.Time)),
                                                          text(station),
                                                          text(series),
                                                          text(e.Port),
                                                          text(e.Board),
                                                          text(e.Chip),
                                                          text(e.File),
                                                          text(e.Checksum),
                                                          text(e.Crc32),
                                                          text(e.Serial),
                                                          text(e.Operation),
                                                          completed ? "ok" : "failed",
                                                          completed ? "" : OutcomeKindName(e.Outcome.Kind),
                                                          completed ? "" : text(e.Outcome.Area),
                                                          located ? "0x" + MyIntToHex(e.Outcome.Address, 4) : "",
                                                          std::string(seconds, end),
                                                          text(e.ChipChecksum),
                                                          text(e.ChipCrc32)};
  TPgResult r;
  // No transaction is begun here: the row commits by itself unless the caller has one open.
  if (db.Exec(std::string("INSERT INTO log (time, ") + kColumns +
                  ") VALUES (to_timestamp($1), $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16,"
                  " $17, $18)",
              params, r, error))
    return true;
  error = "the log row cannot be written: " + error;
  return false;
}

std::vector<TLogRecord> ReadLogRecords(TPgConnection& db, const std::string& series, std::time_t since,
                                       std::string& error) {
  // An empty list is also the answer when no row matches, so only `error` tells the two cases
  // apart.
  error.clear();
  TPgResult r;
  // An empty $1 makes the first test true for every row. Times are logged in whole seconds, so id
  // settles the order of chips done in the same second.
  if (!db.Exec(std::string("SELECT extract(epoch FROM time)::bigint, ") + kColumns +
                   " FROM log WHERE ($1 = '' OR series = $1) AND time >= to_timestamp($2) ORDER BY time, id",
               {DbText(series), std::to_string(static_cast<long long>(since))}, r, error))
    return {};
  std::vector<TLogRecord> records(r.Rows());
  for (int i = 0; i < r.Rows(); ++i) {
    TLogRecord& x = records[i];
    int c = 0;
    x.Time = static_cast<std::time_t>(std::stoll(r.Text(i, c++)));
    x.Station = r.Text(i, c++);
    c++;  // series: the caller chose it
    // These pointers must stand in the order of kColumns from port to operation; a swapped pair
    // would compile and mix up the fields.
    for (std::string* field : {&x.Port, &x.Board, &x.Chip, &x.File, &x.Checksum, &x.Crc32, &x.Serial, &x.Operation})
      *field = r.Text(i, c++);
    x.Ok = r.Text(i, c++) == "ok";
    x.FailureKind = r.Text(i, c++);
    x.FailureArea = r.Text(i, c++);
    x.FailureAddress = r.Text(i, c++);
    const std::string seconds = r.Text(i, c++);
    // Text that is no number leaves Seconds at its default of 0.
    std::from_chars(seconds.data(), seconds.data() + seconds.size(), x.Seconds);
    x.ChipChecksum = r.Text(i, c++);
    x.ChipCrc32 = r.Text(i, c++);
  }
  return records;
}
