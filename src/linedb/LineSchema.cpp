/*
 * Creates, upgrades and checks the tables by running numbered lists of SQL statements.
 * InitLineSchema finds the database's version, runs the steps after it and records each in
 * schema_version, all in one transaction under a lock. The version is the highest number in that
 * table, and CheckLineSchema compares the same value without changing anything. kLineSchemaVersion
 * bounds the index into the steps, so a new step needs both its list at the end and a higher
 * constant.
 */
#include "linedb/LineSchema.h"

#include <vector>

#include "linedb/PgConnection.h"

namespace {

// Each upgrade step; step k brings version k-1 to k. Written once, never
// changed: a database of any older version goes through the same steps.
const std::vector<std::vector<const char*>>& Steps() {
  // Step k sits at index k - 1. The key (series, number) lets a number exist once in its series,
  // whatever its state. The log's series has no foreign key, so a row may name a series that was
  // never defined, or none. The index numbers_open holds just the reserved and returned numbers,
  // so it does not grow with the committed ones.
  static const std::vector<std::vector<const char*>> steps = {
      // 1: series, numbers, log.
      {"CREATE TABLE series ("
       " name text PRIMARY KEY CHECK (name <> ''),"
       " start numeric(20,0) NOT NULL CHECK (start >= 0),"
       " step numeric(20,0) NOT NULL CHECK (step >= 1),"
       " width integer NOT NULL CHECK (width BETWEEN 1 AND 8),"
       " form text NOT NULL CHECK (form IN ('retlw', 'word', 'eeprom')),"
       " address integer NOT NULL CHECK (address >= 0),"
       " next numeric(20,0),"
       " created timestamptz NOT NULL DEFAULT now())",
       "CREATE TABLE numbers ("
       " series text NOT NULL REFERENCES series (name),"
       " number numeric(20,0) NOT NULL,"
       " state text NOT NULL CHECK (state IN ('reserved', 'committed', 'returned', 'burned')),"
       " station text NOT NULL,"
       " host text NOT NULL,"
       " pid integer NOT NULL,"
       " pid_started bigint,"
       " lease timestamptz,"
       " changed timestamptz NOT NULL DEFAULT now(),"
       " PRIMARY KEY (series, number))",
       "CREATE TABLE log ("
       " id bigserial PRIMARY KEY,"
       " time timestamptz NOT NULL,"
       " station text NOT NULL,"
       " series text NOT NULL DEFAULT '',"
       " port text NOT NULL DEFAULT '',"
       " board text NOT NULL DEFAULT '',"
       " chip text NOT NULL DEFAULT '',"
       " file text NOT NULL DEFAULT '',"
       " checksum text NOT NULL DEFAULT '',"
       " crc32 text NOT NULL DEFAULT '',"
       " serial text NOT NULL DEFAULT '',"
       " operation text NOT NULL DEFAULT '',"
       " result text NOT NULL CHECK (result IN ('ok', 'failed')),"
       " failure_kind text NOT NULL DEFAULT '',"
       " failure_area text NOT NULL DEFAULT '',"
       " failure_address text NOT NULL DEFAULT '',"
       " duration_s double precision NOT NULL DEFAULT 0,"
       " chip_checksum text NOT NULL DEFAULT '',"
       " chip_crc32 text NOT NULL DEFAULT '')"},
      // 2: what the counts and the next number look up.
      {"CREATE INDEX log_series_time ON log (series, time)", "CREATE INDEX log_station_time ON log (station, time)",
       "CREATE INDEX numbers_open ON numbers (series, state, number) WHERE state IN ('reserved', 'returned')"},
  };
  return steps;
}

// Any number, so that two programs initialising at once wait for each other.
constexpr const char* kInitLock = "SELECT pg_advisory_xact_lock(7352918401)";

}  // namespace

int LineSchemaVersionOf(TPgConnection& db, std::string& error) {
  TPgResult r;
  // to_regclass gives NULL for a missing table where a plain SELECT would fail, and a failed
  // statement would abort the transaction InitLineSchema runs this in.
  if (!db.Exec("SELECT to_regclass('schema_version') IS NOT NULL", {}, r, error)) return -1;
  if (r.Text(0, 0) != "t") return 0;
  if (!db.Exec("SELECT max(version) FROM schema_version", {}, r, error)) return -1;
  // max over an empty table gives one row holding NULL. That happens on a first init, where the
  // table was created a moment before.
  return r.IsNull(0, 0) ? 0 : std::stoi(r.Text(0, 0));
}

bool InitLineSchema(TPgConnection& db, std::string& error, int version, int* from) {
  // Tested before Begin, so a refusal has nothing to roll back, and Steps() is not indexed out of
  // range.
  if (version < 1 || version > kLineSchemaVersion) {
    error = "no schema version " + std::to_string(version);
    return false;
  }
  if (!db.Begin(error)) return false;
  // The steps run in a lambda so that each early return reaches the one Rollback below.
  const bool ok = [&] {
    // The lock must come before the version is read: two programs could otherwise both find 0 and
    // both create the tables. PostgreSQL drops it when the transaction ends, so the one that
    // waited then reads the version the first one committed.
    if (!db.Exec(kInitLock, error)) return false;
    if (!db.Exec("CREATE TABLE IF NOT EXISTS schema_version (version integer NOT NULL,"
                 " installed timestamptz NOT NULL DEFAULT now())",
                 error))
      return false;
    const int found = LineSchemaVersionOf(db, error);
    if (found < 0) return false;
    // Set before the refusal below, so the caller learns the version found even when the upgrade
    // fails.
    if (from) *from = found;
    if (found > kLineSchemaVersion) {
      error = "the database has schema version " + std::to_string(found) + ", newer than this program's " +
              std::to_string(kLineSchemaVersion) + ": update Quenzil";
      return false;
    }
    // With version 2, a database at 0 runs steps 1 and 2, one at 1 runs step 2, and one at 2 runs
    // none. A found version above the one asked for is left as it is, never lowered.
    for (int k = found + 1; k <= version; ++k) {
      for (const char* sql : Steps()[k - 1])
        if (!db.Exec(sql, error)) return false;
      TPgResult r;
      // Recorded in the same transaction as the step's tables, so the version cannot claim a step
      // that was rolled back.
      if (!db.Exec("INSERT INTO schema_version (version) VALUES ($1)", {std::to_string(k)}, r, error)) return false;
    }
    return db.Commit(error);
  }();
  if (!ok) db.Rollback();
  return ok;
}

bool CheckLineSchema(TPgConnection& db, std::string& error) {
  const int found = LineSchemaVersionOf(db, error);
  if (found < 0) return false;
  if (found == kLineSchemaVersion) return true;
  if (found == 0)
    error = "the database holds no Quenzil tables: run quenzil-cli db init URL first";
  else if (found < kLineSchemaVersion)
    error = "the database has schema version " + std::to_string(found) + ": run quenzil-cli db init URL to upgrade it";
  else
    error = "the database has schema version " + std::to_string(found) + ", newer than this program's " +
            std::to_string(kLineSchemaVersion) + ": update Quenzil";
  return false;
}
