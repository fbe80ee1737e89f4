// The line's database against a real PostgreSQL server of the tests' own:
// its schema created, upgraded and guarded, log rows written and read back,
// and the connection's errors.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>

#include <map>
#include <random>
#include <set>
#include <thread>

#include "PgServer.h"
#include "linedb/DbSerials.h"
#include "linedb/DbText.h"
#include "linedb/LineLog.h"
#include "linedb/LineSchema.h"

namespace {

class LineDb : public PgTest {
 protected:
  void SetUp() override {
    PgTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Db.Open(Url, Error)) << Error;
  }
  int Count(const std::string& sql) {
    TPgResult r;
    EXPECT_TRUE(Db.Exec(sql, {}, r, Error)) << Error;
    return r.Rows() ? std::stoi(r.Text(0, 0)) : -1;
  }
  TPgConnection Db;
  std::string Error;
};

TLogEntry Entry(std::time_t time, const std::string& serial, TOutcomeKind kind = TOutcomeKind::Completed) {
  TLogEntry e;
  e.Time = time;
  e.Port = "2";
  e.Board = "K150";
  e.Chip = "16F84A";
  e.File = "blink.hex";
  e.Checksum = "0x9A78";
  e.Crc32 = "0x8E9E6AA1";
  e.Serial = serial;
  e.Operation = "program";
  e.Outcome.Kind = kind;
  e.Seconds = 3.25;
  e.ChipChecksum = "0x1234";
  e.ChipCrc32 = "0xDEADBEEF";
  return e;
}

TEST_F(LineDb, InitCreatesTheTablesOnceAndAgainChangesNothing) {
  int from = -1;
  ASSERT_TRUE(InitLineSchema(Db, Error, kLineSchemaVersion, &from)) << Error;
  EXPECT_EQ(from, 0);
  EXPECT_TRUE(CheckLineSchema(Db, Error)) << Error;
  ASSERT_TRUE(AppendLogRow(Db, Entry(1000, "7"), "bench-a", "widget", Error)) << Error;
  ASSERT_TRUE(InitLineSchema(Db, Error, kLineSchemaVersion, &from)) << Error;
  EXPECT_EQ(from, kLineSchemaVersion);
  EXPECT_EQ(Count("SELECT count(*) FROM schema_version"), kLineSchemaVersion);
  EXPECT_EQ(Count("SELECT count(*) FROM log"), 1);
}

TEST_F(LineDb, AnOlderSchemaIsUpgradedWithItsRowsKept) {
  ASSERT_TRUE(InitLineSchema(Db, Error, 1)) << Error;
  EXPECT_FALSE(CheckLineSchema(Db, Error));
  EXPECT_NE(Error.find("db init"), std::string::npos) << Error;
  ASSERT_TRUE(AppendLogRow(Db, Entry(1000, "7"), "bench-a", "widget", Error)) << Error;
  int from = -1;
  ASSERT_TRUE(InitLineSchema(Db, Error, kLineSchemaVersion, &from)) << Error;
  EXPECT_EQ(from, 1);
  EXPECT_TRUE(CheckLineSchema(Db, Error)) << Error;
  EXPECT_EQ(Count("SELECT count(*) FROM pg_indexes WHERE indexname = 'log_series_time'"), 1);
  EXPECT_EQ(ReadLogRecords(Db, "widget", 0, Error).size(), 1u) << Error;
}

TEST_F(LineDb, ASchemaOfANewerProgramIsRefusedAndLeftAlone) {
  ASSERT_TRUE(InitLineSchema(Db, Error)) << Error;
  ASSERT_TRUE(Db.Exec("INSERT INTO schema_version (version) VALUES (99)", Error)) << Error;
  EXPECT_FALSE(InitLineSchema(Db, Error));
  EXPECT_NE(Error.find("newer"), std::string::npos) << Error;
  EXPECT_FALSE(CheckLineSchema(Db, Error));
  EXPECT_NE(Error.find("newer"), std::string::npos) << Error;
  EXPECT_EQ(Count("SELECT max(version) FROM schema_version"), 99);
}

TEST_F(LineDb, NoTablesIsSaidWithWhatToDo) {
  EXPECT_FALSE(CheckLineSchema(Db, Error));
  EXPECT_NE(Error.find("db init"), std::string::npos) << Error;
}

TEST_F(LineDb, LogRowsReadBackBySeriesAndTime) {
  ASSERT_TRUE(InitLineSchema(Db, Error)) << Error;
  TLogEntry failed = Entry(2000, "8", TOutcomeKind::Difference);
  failed.Outcome.Area = "ROM";
  failed.Outcome.Address = 0x1A0;
  // A file name from another system: control bytes and bytes that are not
  // UTF-8 must not cost the row.
  failed.File = "bad\x1b[2J\xff\xfe name.hex";
  ASSERT_TRUE(AppendLogRow(Db, Entry(1000, "7"), "bench-a", "widget", Error)) << Error;
  ASSERT_TRUE(AppendLogRow(Db, failed, "bench-b", "widget", Error)) << Error;
  ASSERT_TRUE(AppendLogRow(Db, Entry(3000, ""), "bench-a", "", Error)) << Error;

  const std::vector<TLogRecord> all = ReadLogRecords(Db, "", 0, Error);
  ASSERT_EQ(all.size(), 3u) << Error;
  const TLogRecord& ok = all[0];
  EXPECT_EQ(ok.Time, 1000);
  EXPECT_EQ(ok.Station, "bench-a");
  EXPECT_EQ(ok.Port, "2");
  EXPECT_EQ(ok.Board, "K150");
  EXPECT_EQ(ok.Chip, "16F84A");
  EXPECT_EQ(ok.File, "blink.hex");
  EXPECT_EQ(ok.Checksum, "0x9A78");
  EXPECT_EQ(ok.Crc32, "0x8E9E6AA1");
  EXPECT_EQ(ok.Serial, "7");
  EXPECT_EQ(ok.Operation, "program");
  EXPECT_TRUE(ok.Ok);
  EXPECT_EQ(ok.FailureKind, "");
  EXPECT_DOUBLE_EQ(ok.Seconds, 3.25);
  EXPECT_EQ(ok.ChipChecksum, "0x1234");
  EXPECT_EQ(ok.ChipCrc32, "0xDEADBEEF");
  const TLogRecord& bad = all[1];
  EXPECT_FALSE(bad.Ok);
  EXPECT_EQ(bad.Station, "bench-b");
  EXPECT_EQ(bad.FailureKind, OutcomeKindName(TOutcomeKind::Difference));
  EXPECT_EQ(bad.FailureArea, "ROM");
  EXPECT_EQ(bad.FailureAddress, "0x01A0");
  EXPECT_EQ(bad.File, "bad?[2J?? name.hex");
  EXPECT_EQ(all[2].Serial, "");

  EXPECT_EQ(ReadLogRecords(Db, "widget", 0, Error).size(), 2u);
  EXPECT_EQ(ReadLogRecords(Db, "gadget", 0, Error).size(), 0u);
  const std::vector<TLogRecord> late = ReadLogRecords(Db, "", 2000, Error);
  ASSERT_EQ(late.size(), 2u);
  EXPECT_EQ(late[0].Time, 2000);
}

TEST_F(LineDb, ALogRowThatCannotBeWrittenSaysSo) {
  // No tables yet.
  EXPECT_FALSE(AppendLogRow(Db, Entry(1000, "7"), "bench-a", "widget", Error));
  EXPECT_NE(Error.find("log"), std::string::npos) << Error;
  EXPECT_TRUE(ReadLogRecords(Db, "", 0, Error).empty());
  EXPECT_FALSE(Error.empty());
}

TEST(DbUrl, APasswordInTheUrlIsRefusedWithoutRepeatingIt) {
  for (const std::string url :
       {"postgresql://bench:s3cret@line/production", "host=line user=bench password=s3cret",
        "postgresql://bench@line/production?password=s3cret", "postgresql://bench:s3cret@line/production?bad%zz=1"}) {
    const std::string problem = DbUrlProblem(url);
    EXPECT_FALSE(problem.empty()) << url;
    EXPECT_EQ(problem.find("s3cret"), std::string::npos) << problem;
    TPgConnection db;
    std::string error;
    EXPECT_FALSE(db.Open(url, error));
    EXPECT_EQ(error.find("s3cret"), std::string::npos) << error;
  }
  EXPECT_EQ(DbUrlProblem("postgresql://bench@line/production"), "");
  EXPECT_EQ(DbUrlProblem("host=line dbname=production"), "");
}

TEST_F(LineDb, AWrongPasswordOrAStoppedServerIsAClearError) {
  TPgConnection db;
  setenv("PGPASSWORD", "not-the-password", 1);
  const bool opened = db.Open(Url, Error);
  unsetenv("PGPASSWORD");
  EXPECT_FALSE(opened);
  EXPECT_NE(Error.find("password authentication failed"), std::string::npos) << Error;
  EXPECT_EQ(Error.find("not-the-password"), std::string::npos) << Error;

  ASSERT_TRUE(PgServer::Shared().Stop());
  EXPECT_FALSE(db.Open(Url, Error));
  EXPECT_NE(Error.find("cannot reach the database"), std::string::npos) << Error;
  // A connection made before the stop fails its next statement.
  EXPECT_FALSE(InitLineSchema(Db, Error));
  EXPECT_FALSE(Error.empty());
}

// Numbers of a series, each station's own serials over one connection each.
class LineSerials : public LineDb {
 protected:
  void SetUp() override {
    LineDb::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(InitLineSchema(Db, Error)) << Error;
  }
  TDbSeries Series(const std::string& name, uint64_t start, uint64_t step = 1) {
    TDbSeries series{name, {start, step}, 2, TSerialForm::Retlw, 0x100};
    EXPECT_TRUE(EnsureDbSeries(Db, series, Error)) << Error;
    return series;
  }
  // A station of this host, this process.
  TDbSerials Here(const std::string& series) { return TDbSerials(Db, series, ThisStation("", "1")); }
  uint64_t Take(TSerialSource& serials) {
    uint64_t number = 0;
    EXPECT_TRUE(serials.Take(number, Error)) << Error;
    return number;
  }
  std::map<uint64_t, std::string> States(const std::string& series) {
    TPgResult r;
    EXPECT_TRUE(Db.Exec("SELECT number, state FROM numbers WHERE series = $1", {series}, r, Error)) << Error;
    std::map<uint64_t, std::string> states;
    for (int i = 0; i < r.Rows(); ++i) states[std::stoull(r.Text(i, 0))] = r.Text(i, 1);
    return states;
  }
};

TEST_F(LineSerials, ASeriesIsMadeOnceAndThenMustMatch) {
  const TDbSeries series = Series("widget", 1000);
  EXPECT_TRUE(EnsureDbSeries(Db, series, Error)) << Error;
  const std::vector<std::function<void(TDbSeries&)>> changes = {
      [](TDbSeries& s) { s.Numbers.Start = 1001; }, [](TDbSeries& s) { s.Numbers.Step = 2; },
      [](TDbSeries& s) { s.Width = 3; }, [](TDbSeries& s) { s.Form = TSerialForm::Eeprom; },
      [](TDbSeries& s) { s.Address = 0x200; }};
  for (const auto& change : changes) {
    TDbSeries other = series;
    change(other);
    EXPECT_FALSE(EnsureDbSeries(Db, other, Error));
    EXPECT_NE(Error.find(DbSeriesText(series)), std::string::npos) << Error;
    EXPECT_NE(Error.find(DbSeriesText(other)), std::string::npos) << Error;
  }
  TDbSeries stored;
  bool found = false;
  ASSERT_TRUE(ReadDbSeries(Db, "widget", stored, found, Error)) << Error;
  EXPECT_TRUE(found);
  EXPECT_EQ(stored, series);
  ASSERT_TRUE(ReadDbSeries(Db, "gadget", stored, found, Error)) << Error;
  EXPECT_FALSE(found);
}

TEST_F(LineSerials, ReturnedNumbersGoFirstBurnedOnesNever) {
  Series("widget", 100, 2);
  TDbSerials serials = Here("widget");
  EXPECT_EQ(Take(serials), 100u);
  EXPECT_EQ(Take(serials), 102u);
  EXPECT_EQ(Take(serials), 104u);
  ASSERT_TRUE(serials.GiveBack(102, Error)) << Error;
  ASSERT_TRUE(serials.Burn(104, Error)) << Error;
  ASSERT_TRUE(serials.Commit(100, Error)) << Error;
  EXPECT_EQ(Take(serials), 102u);
  EXPECT_EQ(Take(serials), 106u);
  EXPECT_EQ(States("widget"), (std::map<uint64_t, std::string>{
                                  {100, "committed"}, {102, "reserved"}, {104, "burned"}, {106, "reserved"}}));
  // Another series of the same database counts on its own.
  Series("gadget", 7);
  TDbSerials gadget = Here("gadget");
  EXPECT_EQ(Take(gadget), 7u);
}

TEST_F(LineSerials, TheLastNumberOfASeriesIsItsLast) {
  Series("wide", UINT64_MAX - 1);
  TDbSerials serials = Here("wide");
  EXPECT_EQ(Take(serials), UINT64_MAX - 1);
  EXPECT_EQ(Take(serials), UINT64_MAX);
  uint64_t number = 0;
  EXPECT_FALSE(serials.Take(number, Error));
  EXPECT_NE(Error.find("used up"), std::string::npos) << Error;
  // A number given back is still there to take.
  ASSERT_TRUE(serials.GiveBack(UINT64_MAX, Error)) << Error;
  EXPECT_EQ(Take(serials), UINT64_MAX);
}

TEST_F(LineSerials, AStationThatDiedLeavesItsNumberToTheNext) {
  Series("widget", 1);
  // A process of this host that still runs keeps its number.
  TDbStation alive = ThisStation("alive", "2");
  alive.Pid = getppid();
  alive.Started.reset();
  TDbSerials aliveSerials(Db, "widget", alive);
  EXPECT_EQ(Take(aliveSerials), 1u);
  // One that has ended does not.
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  TDbStation dead = ThisStation("dead", "1");
  dead.Pid = gone;
  TDbSerials deadSerials(Db, "widget", dead);
  EXPECT_EQ(Take(deadSerials), 2u);
  // A station of another host, whose lease runs out.
  TDbStation far{"far", "other-host", 4242, std::nullopt, 1};
  TDbSerials farSerials(Db, "widget", far);
  EXPECT_EQ(Take(farSerials), 3u);

  TDbSerials here = Here("widget");
  EXPECT_EQ(Take(here), 2u);  // the dead process's
  EXPECT_EQ(Take(here), 4u);
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));
  EXPECT_EQ(Take(here), 3u);  // the lease ran out
  // The far station comes back: its number went to another chip.
  EXPECT_FALSE(farSerials.Commit(3, Error));
  EXPECT_NE(Error.find("another station"), std::string::npos) << Error;
  ASSERT_TRUE(here.Commit(3, Error)) << Error;
  // One whose lease ran out but whose number nobody took yet keeps it.
  TDbStation late{"late", "other-host", 4243, std::nullopt, 1};
  TDbSerials lateSerials(Db, "widget", late);
  EXPECT_EQ(Take(lateSerials), 5u);
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));
  EXPECT_TRUE(lateSerials.Commit(5, Error)) << Error;
  EXPECT_EQ(States("widget")[1], "reserved");
}

// A server restarted between two chips: the station's next take reaches it
// again; a chip whose number it held when the server went is not lost.
TEST_F(LineSerials, AServerRestartedBetweenChipsIsReachedAgain) {
  Series("widget", 1);
  TDbSerials here = Here("widget");
  EXPECT_EQ(Take(here), 1u);
  ASSERT_TRUE(PgServer::Shared().Stop());
  ASSERT_TRUE(PgServer::Shared().Start());
  EXPECT_EQ(Take(here), 2u);
  EXPECT_EQ(States("widget"), (std::map<uint64_t, std::string>{{1, "reserved"}, {2, "reserved"}}));
}

// Stations taking numbers at once, killed at random: no number is committed
// by two, and every number below the series' next one is committed or
// waits, returned, for the next chip.
TEST_F(LineSerials, StationsKilledAtRandomNeitherRepeatNorLoseANumber) {
  constexpr uint64_t kError = UINT64_MAX;
  for (int stations : {2, 4}) {
    const std::string name = "storm" + std::to_string(stations);
    Series(name, 1);
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    // Each station: take, program (a moment), commit or give back (one chip
    // in five fails), report what it committed.
    const auto start = [&](unsigned seed) {
      const pid_t pid = fork();
      if (pid != 0) return pid;
      std::mt19937 random(seed);
      TPgConnection db;
      std::string error;
      uint64_t number = kError;
      if (db.Open(Url, error)) {
        TDbSerials serials(db, name, ThisStation("", std::to_string(seed)));
        while (serials.Take(number, error)) {
          usleep(random() % 3000);
          const bool fails = random() % 5 == 0;
          if (!(fails ? serials.GiveBack(number, error) : serials.Commit(number, error))) break;
          if (!fails && write(ends[1], &number, sizeof number) != sizeof number) break;
        }
      }
      number = kError;
      if (write(ends[1], &number, sizeof number) < 0) _exit(2);
      _exit(1);
    };
    std::vector<pid_t> pids;
    for (int i = 0; i < stations; ++i) pids.push_back(start(i));
    std::mt19937 random(stations);
    std::vector<uint64_t> reported;
    int kills = 0;
    const auto read = [&](int ms) {
      pollfd p{ends[0], POLLIN, 0};
      while (poll(&p, 1, ms) > 0) {
        uint64_t number;
        if (::read(ends[0], &number, sizeof number) != sizeof number) break;
        reported.push_back(number);
        ms = 0;
      }
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < deadline) {
      read(static_cast<int>(30 + random() % 120));
      pid_t& victim = pids[random() % pids.size()];
      kill(victim, SIGKILL);
      waitpid(victim, nullptr, 0);
      ++kills;
      victim = start(static_cast<unsigned>(100 + kills));
    }
    for (pid_t pid : pids) kill(pid, SIGKILL);
    for (pid_t pid : pids) waitpid(pid, nullptr, 0);
    close(ends[1]);
    read(0);
    close(ends[0]);

    const std::set<uint64_t> distinct(reported.begin(), reported.end());
    EXPECT_EQ(distinct.count(kError), 0u) << "a station failed";
    EXPECT_EQ(distinct.size(), reported.size()) << "a number was committed twice";
    // A live station's Take hands back what the dead left reserved.
    TDbSerials here = Here(name);
    const uint64_t next = Take(here);
    ASSERT_TRUE(here.GiveBack(next, Error)) << Error;
    const std::map<uint64_t, std::string> states = States(name);
    TPgResult r;
    ASSERT_TRUE(Db.Exec("SELECT next FROM series WHERE name = $1", {name}, r, Error)) << Error;
    const uint64_t end = std::stoull(r.Text(0, 0));
    int committed = 0, returned = 0;
    for (uint64_t n = 1; n < end; ++n) {
      const auto it = states.find(n);
      ASSERT_NE(it, states.end()) << n << " was skipped";
      EXPECT_TRUE(it->second == "committed" || it->second == "returned") << n << " is " << it->second;
      committed += it->second == "committed";
      returned += it->second == "returned";
      if (distinct.count(n)) {
        EXPECT_EQ(it->second, "committed") << n;
      }
    }
    EXPECT_GE(committed, static_cast<int>(reported.size()));
    std::cout << stations << " stations: " << reported.size() << " chips numbered, " << committed
              << " numbers committed, " << returned << " returned for the next chip, " << kills << " kills\n";
  }
}

TEST(DbTextTest, BytesThatAreNotUtf8BecomeQuestionMarks) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"\xe2\x82\xac 5", "\xe2\x82\xac 5"},
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
      {"a\xff"
       "b",
       "a?b"},
      {"\xc0\xaf", "??"},            // overlong
      {"\xed\xa0\x80", "???"},       // surrogate
      {"\xf4\x90\x80\x80", "????"},  // past U+10FFFF
      {"\xe2\x82", "??"},            // cut short
      {std::string("a\0b", 3), "a?b"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(DbText(in), out) << in;
}

}  // namespace
