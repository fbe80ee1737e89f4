#include "linedb/DbSerials.h"

#include <unistd.h>

#include <climits>

#include "image/HexDigits.h"
#include "linedb/DbText.h"
#include "linedb/PgConnection.h"
#include "production/RunningProcess.h"

namespace {

// The owner of a reservation, as the statements below name it.
constexpr const char* kMine = "host = $3 AND pid = $4";

uint64_t Number(const std::string& text) {
  uint64_t value = 0;
  ParseNumber(text, value);
  return value;
}

}  // namespace

std::string HostName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof name - 1) != 0 || !*name) return "localhost";
  return DbText(name);
}

TDbStation ThisStation(const std::string& name, const std::string& port) {
  TDbStation station;
  station.Host = HostName();
  station.Name = name.empty() ? station.Host + ":" + port : DbText(name);
  station.Pid = getpid();
  station.Started = ProcessStarted(static_cast<uint64_t>(station.Pid));
  return station;
}

std::string DbSeriesText(const TDbSeries& s) {
  return std::to_string(s.Numbers.Start) + ":" + std::to_string(s.Numbers.Step) + ", " + std::to_string(s.Width) +
         (s.Width == 1 ? " byte" : " bytes") + " as " + SerialFormName(s.Form) + " at 0x" + MyIntToHex(s.Address, 4);
}

bool ReadDbSeries(TPgConnection& db, const std::string& name, TDbSeries& series, bool& found, std::string& error) {
  TPgResult r;
  found = false;
  if (!db.Exec("SELECT start, step, width, form, address FROM series WHERE name = $1", {DbText(name)}, r, error))
    return false;
  if (r.Rows() == 0) return true;
  found = true;
  series.Name = name;
  series.Numbers = {Number(r.Text(0, 0)), Number(r.Text(0, 1))};
  series.Width = std::stoi(r.Text(0, 2));
  ParseSerialForm(r.Text(0, 3), series.Form, error);
  series.Address = std::stoi(r.Text(0, 4));
  return true;
}

bool EnsureDbSeries(TPgConnection& db, const TDbSeries& wanted, std::string& error, bool* differs) {
  if (differs) *differs = false;
  TPgResult r;
  // Two stations making the same new series at once: one row, and the
  // other compares against it.
  if (!db.Exec("INSERT INTO series (name, start, step, width, form, address, next)"
               " VALUES ($1, $2, $3, $4, $5, $6, $2) ON CONFLICT (name) DO NOTHING",
               {DbText(wanted.Name), std::to_string(wanted.Numbers.Start), std::to_string(wanted.Numbers.Step),
                std::to_string(wanted.Width), SerialFormName(wanted.Form), std::to_string(wanted.Address)},
               r, error))
    return false;
  TDbSeries stored;
  bool found = false;
  if (!ReadDbSeries(db, wanted.Name, stored, found, error)) return false;
  if (found && stored == wanted) return true;
  if (differs) *differs = true;
  error = "the series " + wanted.Name + " is " + DbSeriesText(stored) + " in the database, not " + DbSeriesText(wanted);
  return false;
}

TDbSerials::TDbSerials(TPgConnection& db, std::string series, TDbStation station)
    : FDb(db), FSeries(DbText(series)), FStation(std::move(station)) {}

// Inside Take's transaction, the series' row locked.
bool TDbSerials::ReturnAbandoned(std::string& error) {
  TPgResult r;
  if (!FDb.Exec("SELECT number, pid, pid_started FROM numbers"
                " WHERE series = $1 AND state = 'reserved' AND host = $2",
                {FSeries, FStation.Host}, r, error))
    return false;
  for (int i = 0; i < r.Rows(); ++i) {
    std::optional<uint64_t> started;
    if (!r.IsNull(i, 2)) started = Number(r.Text(i, 2));
    if (ProcessStillRuns(Number(r.Text(i, 1)), started)) continue;
    TPgResult done;
    if (!FDb.Exec("UPDATE numbers SET state = 'returned', lease = NULL, changed = now()"
                  " WHERE series = $1 AND number = $2 AND state = 'reserved'",
                  {FSeries, r.Text(i, 0)}, done, error))
      return false;
  }
  TPgResult done;
  return FDb.Exec(
      "UPDATE numbers SET state = 'returned', lease = NULL, changed = now()"
      " WHERE series = $1 AND state = 'reserved' AND lease < now()",
      {FSeries}, done, error);
}

bool TDbSerials::Take(uint64_t& number, std::string& error) {
  const auto fail = [&](const std::string& why) {
    FDb.Rollback();
    error = why;
    return false;
  };
  if (!FDb.Begin(error)) return fail(error);
  TPgResult series;
  // The lock every station's Take waits for: one hands out at a time.
  if (!FDb.Exec("SELECT next FROM series WHERE name = $1 FOR UPDATE", {FSeries}, series, error)) return fail(error);
  if (series.Rows() == 0) return fail("the database has no series " + FSeries);
  if (!ReturnAbandoned(error)) return fail(error);
  TPgResult r;
  if (!FDb.Exec("SELECT number FROM numbers WHERE series = $1 AND state = 'returned' ORDER BY number LIMIT 1",
                {FSeries}, r, error))
    return fail(error);
  const std::vector<std::optional<std::string>> owner = {
      FSeries,
      std::nullopt,
      FStation.Host,
      std::to_string(FStation.Pid),
      FStation.Name,
      FStation.Started ? std::optional(std::to_string(*FStation.Started)) : std::nullopt,
      std::to_string(FStation.LeaseSeconds)};
  std::vector<std::optional<std::string>> params = owner;
  TPgResult done;
  if (r.Rows() > 0) {
    params[1] = r.Text(0, 0);
    if (!FDb.Exec("UPDATE numbers SET state = 'reserved', host = $3, pid = $4, station = $5, pid_started = $6,"
                  " lease = now() + make_interval(secs => $7::integer), changed = now()"
                  " WHERE series = $1 AND number = $2",
                  params, done, error))
      return fail(error);
  } else {
    if (series.IsNull(0, 0)) return fail("the series " + FSeries + " is used up: its last number was handed out");
    params[1] = series.Text(0, 0);
    if (!FDb.Exec("INSERT INTO numbers (series, number, state, host, pid, station, pid_started, lease)"
                  " VALUES ($1, $2, 'reserved', $3, $4, $5, $6, now() + make_interval(secs => $7::integer))",
                  params, done, error) ||
        !FDb.Exec("UPDATE series SET next = CASE WHEN next + step > 18446744073709551615 THEN NULL"
                  " ELSE next + step END WHERE name = $1",
                  {FSeries}, done, error))
      return fail(error);
  }
  if (!FDb.Commit(error)) return fail(error);
  number = Number(*params[1]);
  return true;
}

bool TDbSerials::Settle(uint64_t number, const char* state, std::string& error) {
  TPgResult r;
  // A reservation whose lease ran out but that no station took since is
  // still this chip's.
  if (!FDb.Exec(std::string("UPDATE numbers SET state = '") + state +
                    "', lease = NULL, changed = now()"
                    " WHERE series = $1 AND number = $2 AND (state = 'returned' OR (state = 'reserved' AND " +
                    kMine + ")) RETURNING number",
                {FSeries, std::to_string(number), FStation.Host, std::to_string(FStation.Pid)}, r, error))
    return false;
  if (r.Rows() == 1) return true;
  error = std::to_string(number) + " was handed out to another station after this station's reservation ran out";
  return false;
}

bool TDbSerials::Commit(uint64_t number, std::string& error) { return Settle(number, "committed", error); }

bool TDbSerials::Burn(uint64_t number, std::string& error) { return Settle(number, "burned", error); }

bool TDbSerials::GiveBack(uint64_t number, std::string& error) {
  TPgResult r;
  return FDb.Exec(std::string("UPDATE numbers SET state = 'returned', lease = NULL, changed = now()"
                              " WHERE series = $1 AND number = $2 AND state = 'reserved' AND ") +
                      kMine,
                  {FSeries, std::to_string(number), FStation.Host, std::to_string(FStation.Pid)}, r, error);
}
