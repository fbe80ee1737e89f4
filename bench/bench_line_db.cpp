// A production line with its serial numbers and log rows in the line's
// database against the same with the serial number file and the CSV log, in
// the same run: a gang of three simulated boards at line speed (-P 1,2,3)
// programs ten chips each, ten runs of each kind taken in turn so both meet
// the same machine. The database's cost is the share of the file's
// throughput it takes away; it must stay under 2%.
#include <benchmark/benchmark.h>
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <set>

#include "../tests/CliRunner.h"
#include "../tests/PgServer.h"
#include "../tests/TempDir.h"
#include "linedb/LineLog.h"
#include "linedb/LineSchema.h"

namespace {

constexpr int kChips = 10;

// Seconds of one run of the command; false when it failed.
bool TimedRun(const std::vector<std::string>& args, const std::map<std::string, std::string>& env, double& seconds,
              std::string& error) {
  const auto start = std::chrono::steady_clock::now();
  const CliRun run = CliProcess(QUENZIL_CLI, args, env).Wait();
  seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (run.Status != 0) error = run.Err;
  return run.Status == 0;
}

// Every chip of both lines got its own number, and the database's report
// shows the three stations.
std::string CheckLines(const std::string& url, const TempDir& dir) {
  TPgConnection db;
  std::string error;
  if (!db.Open(url, error)) return error;
  const std::vector<TLogRecord> rows = ReadLogRecords(db, "line", 0, error);
  std::set<std::string> serials, stations;
  for (const TLogRecord& r : rows) {
    if (!r.Ok) return "a chip failed in the database's line";
    serials.insert(r.Serial);
    stations.insert(r.Station);
  }
  if (rows.size() != 3 * kChips || serials.size() != rows.size() || stations.size() != 3)
    return "the database's line holds " + std::to_string(rows.size()) + " rows, " + std::to_string(serials.size()) +
           " numbers, " + std::to_string(stations.size()) + " stations";
  const CliRun report = CliProcess(QUENZIL_CLI, {"report", "--log", dir.Path + "line.csv", "--json"}, {}).Wait();
  if (report.Status != 0) return report.Err;
  const nlohmann::json total = nlohmann::json::parse(report.Out)["total"];
  if (total["ok"] != 3 * kChips || total["numbers_used"] != 3 * kChips) return "the file's line: " + total.dump();
  return {};
}

void BM_LineDatabaseAgainstFile(benchmark::State& state) {
  PgServer& server = PgServer::Shared();
  if (!server.Running()) return state.SkipWithError(("no database server: " + server.Error()).c_str());
  const std::string url = server.NewDatabase("bench_line_db");
  TPgConnection db;
  std::string error;
  if (url.empty() || !db.Open(url, error) || !InitLineSchema(db, error))
    return state.SkipWithError(("the database: " + error).c_str());
  TempDir dir;
  const std::map<std::string, std::string> env = {
      {"QUENZIL_COM1", "sim"}, {"QUENZIL_COM2", "sim"}, {"QUENZIL_COM3", "sim"}, {"QUENZIL_SIM_SPEED", "line"}};
  const auto gang = [&](std::vector<std::string> where) {
    std::vector<std::string> args = {"-p",       "16F88", "-P",          "1,2,3", "--quiet",
                                     "--serial", "1000",  "--serial-at", "0x800"};
    args.insert(args.end(), where.begin(), where.end());
    args.insert(args.end(), {"program", std::string(QUENZIL_SOURCE_DIR) + "/tests/data/hex/p16f88.hex"});
    return args;
  };
  const std::vector<std::string> file = gang({"--log", dir.Path + "line.csv"});
  const std::vector<std::string> database = gang({"--db", url, "--series", "line"});
  double fileSeconds = 0, dbSeconds = 0;
  for (auto _ : state) {
    for (int i = 0; i < kChips; ++i) {
      if (!TimedRun(file, env, fileSeconds, error)) return state.SkipWithError(("the file's line: " + error).c_str());
      if (!TimedRun(database, env, dbSeconds, error))
        return state.SkipWithError(("the database's line: " + error).c_str());
    }
  }
  if (const std::string wrong = CheckLines(url, dir); !wrong.empty()) return state.SkipWithError(wrong.c_str());
  state.counters["file_30_chips_s"] = fileSeconds;
  state.counters["db_30_chips_s"] = dbSeconds;
  // Chips per second with the database, against the file's.
  state.counters["db_cost_percent"] = 100 * (1 - fileSeconds / dbSeconds);
}
BENCHMARK(BM_LineDatabaseAgainstFile)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
