// quenzil-cli with the line's database, as a process against a PostgreSQL
// server of the tests' own.
#include <signal.h>

#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "CliFixture.h"
#include "PgServer.h"
#include "linedb/DbSerials.h"
#include "linedb/LineLog.h"
#include "linedb/LineSchema.h"

namespace {

class CliDb : public Cli {
 protected:
  void SetUp() override {
    PgServer& server = PgServer::Shared();
    ASSERT_TRUE(server.Running()) << "the tests' PostgreSQL server cannot be started: " << server.Error();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    Url = server.NewDatabase(std::string("cli_") + info->name());
    ASSERT_FALSE(Url.empty()) << server.Error();
  }
  void TearDown() override {
    if (!PgServer::Shared().Running()) PgServer::Shared().Start();
  }
  // The database made ready as `db init` makes it.
  void Init() {
    const CliRun r = Run({"db", "init", Url});
    ASSERT_EQ(r.Status, 0) << r.Err;
  }
  // Programs a new 16F88 with a number of the series "widget", from 100, at
  // ROM word 0x800.
  std::vector<std::string> Numbered(std::vector<std::string> extra = {}) const {
    std::vector<std::string> args = {"-p",     "16F88",    "--yes", "--db",        Url,    "--series",
                                     "widget", "--serial", "100",   "--serial-at", "0x800"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), {"program", kFile});
    return args;
  }
  // A blank chip in the socket of port 1, kept in the named file.
  std::map<std::string, std::string> ChipIn(const std::string& name) const {
    std::filesystem::remove(Dir.Path + name);
    return {{"QUENZIL_COM1", "sim"}, {"QUENZIL_SIM_CHIP", Dir.Path + name}};
  }
  // The serial number a 16F88 holds as two RETLW words at 0x800; -1 when none.
  long SerialIn(const std::string& name) const {
    std::istringstream in(Dir.Read(name));
    std::string key;
    while (in >> key) {
      if (key != "rom") {
        std::string rest;
        std::getline(in, rest);
        continue;
      }
      std::string line;
      std::getline(in, line);
      std::istringstream words(line);
      std::vector<long> rom;
      for (std::string w; words >> w;) rom.push_back(std::stol(w, nullptr, 16));
      if (rom.size() <= 0x801 || (rom[0x800] & 0x3F00) != 0x3400) return -1;
      return (rom[0x800] & 0xFF) << 8 | (rom[0x801] & 0xFF);
    }
    return -1;
  }
  std::map<uint64_t, std::string> States() {
    TPgConnection db;
    std::string error;
    TPgResult r;
    EXPECT_TRUE(db.Open(Url, error) && db.Exec("SELECT number, state FROM numbers", {}, r, error)) << error;
    std::map<uint64_t, std::string> states;
    for (int i = 0; i < r.Rows(); ++i) states[std::stoull(r.Text(i, 0))] = r.Text(i, 1);
    return states;
  }
  std::vector<TLogRecord> LogRows() {
    TPgConnection db;
    std::string error;
    EXPECT_TRUE(db.Open(Url, error)) << error;
    std::vector<TLogRecord> rows = ReadLogRecords(db, "", 0, error);
    EXPECT_EQ(error, "");
    return rows;
  }
  // Starts a run on the simulated board at line speed and comes back once it
  // programs the chip's ROM.
  std::unique_ptr<CliProcess> StartSlow(const std::vector<std::string>& args, std::map<std::string, std::string> env) {
    env["QUENZIL_SIM_SPEED"] = "line";
    std::vector<std::string> verbose = {"--verbose"};
    verbose.insert(verbose.end(), args.begin(), args.end());
    auto p = std::make_unique<CliProcess>(Program(), verbose, env);
    EXPECT_TRUE(p->WaitForErr([](const std::string& err) { return err.find("Programming ROM") != std::string::npos; }));
    return p;
  }
  const std::string kFile = std::string(QUENZIL_TEST_DATA) + "/hex/p16f88.hex";
  std::string Url;
};

TEST_F(CliDb, DbInitCreatesThenFindsTheSchemaUpToDate) {
  CliRun first = Run({"db", "init", Url, "--json"});
  ASSERT_EQ(first.Status, 0) << first.Err;
  auto result = nlohmann::json::parse(first.Out);
  EXPECT_EQ(result["schema_version"], kLineSchemaVersion);
  EXPECT_EQ(result["previous_version"], 0);
  CliRun again = Run({"db", "init", Url});
  ASSERT_EQ(again.Status, 0) << again.Err;
  EXPECT_NE(again.Out.find("up to date"), std::string::npos) << again.Out;
}

TEST_F(CliDb, DbInitUpgradesAnOlderSchema) {
  TPgConnection db;
  std::string error;
  ASSERT_TRUE(db.Open(Url, error) && InitLineSchema(db, error, 1)) << error;
  CliRun run = Run({"db", "init", Url});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Out.find("upgraded from schema version 1"), std::string::npos) << run.Out;
  EXPECT_TRUE(CheckLineSchema(db, error)) << error;
}

TEST_F(CliDb, DbInitRefusesAPasswordInTheUrlWithoutShowingIt) {
  CliRun run = Run({"db", "init", "postgresql://bench:hunter2@/x?host=/nowhere", "--json"});
  EXPECT_EQ(run.Status, 2);
  EXPECT_NE(run.Err.find(".pgpass"), std::string::npos) << run.Err;
  EXPECT_EQ((run.Out + run.Err).find("hunter2"), std::string::npos) << run.Out << run.Err;
}

TEST_F(CliDb, DbInitWithTheServerDownOrAWrongPasswordIsAFileError) {
  CliRun wrong = Run({"db", "init", Url}, {{"PGPASSWORD", "wrong-one"}});
  EXPECT_EQ(wrong.Status, 3);
  EXPECT_NE(wrong.Err.find("password authentication failed"), std::string::npos) << wrong.Err;
  EXPECT_EQ(wrong.Err.find("wrong-one"), std::string::npos) << wrong.Err;
  ASSERT_TRUE(PgServer::Shared().Stop());
  CliRun down = Run({"db", "init", Url});
  EXPECT_EQ(down.Status, 3);
  EXPECT_NE(down.Err.find("cannot reach the database"), std::string::npos) << down.Err;
}

// Two stations on one series: the chips they program carry distinct numbers
// with no gap, as read back from the chips, and the log names both.
TEST_F(CliDb, TwoStationsNumberTheirChipsWithoutRepeatOrGap) {
  Init();
  constexpr int kChips = 4;
  std::vector<int> failures(2);
  std::vector<std::thread> stations;
  for (int s = 0; s < 2; ++s)
    stations.emplace_back([&, s] {
      const std::string station = s == 0 ? "bench-a" : "bench-b";
      for (int chip = 0; chip < kChips; ++chip) {
        const std::string name = station + "-" + std::to_string(chip) + ".txt";
        CliProcess p(Program(), Numbered({"--station", station}),
                     {{"QUENZIL_COM1", "sim"}, {"QUENZIL_SIM_CHIP", Dir.Path + name}});
        if (p.Wait().Status != 0) ++failures[s];
      }
    });
  for (std::thread& t : stations) t.join();
  EXPECT_EQ(failures, (std::vector<int>{0, 0}));
  std::set<long> serials;
  for (const char* station : {"bench-a", "bench-b"})
    for (int chip = 0; chip < kChips; ++chip)
      serials.insert(SerialIn(std::string(station) + "-" + std::to_string(chip) + ".txt"));
  std::set<long> expected;
  for (long n = 100; n < 100 + 2 * kChips; ++n) expected.insert(n);
  EXPECT_EQ(serials, expected);
  std::set<std::string> logged, numbers;
  for (const TLogRecord& row : LogRows()) {
    logged.insert(row.Station);
    numbers.insert(row.Serial);
    EXPECT_TRUE(row.Ok);
  }
  EXPECT_EQ(logged, (std::set<std::string>{"bench-a", "bench-b"}));
  EXPECT_EQ(numbers.size(), 2u * kChips);
  // The line's report shows both stations, each with its chips and numbers.
  const CliRun report = Run({"report", "--db", Url, "--series", "widget", "--json"});
  ASSERT_EQ(report.Status, 0) << report.Err;
  const nlohmann::json result = nlohmann::json::parse(report.Out);
  ASSERT_EQ(result["stations"].size(), 2u) << report.Out;
  for (int s = 0; s < 2; ++s) {
    EXPECT_EQ(result["stations"][s]["station"], s == 0 ? "bench-a" : "bench-b");
    EXPECT_EQ(result["stations"][s]["ok"], kChips);
    EXPECT_EQ(result["stations"][s]["numbers_used"], kChips);
  }
  EXPECT_EQ(result["total"]["numbers_used"], 2 * kChips);
}

// A database that is down, refuses the password, or keeps the series
// otherwise stops the run before the board: the chip in the socket is as it
// was, nothing went over the line, and the reason is said.
TEST_F(CliDb, ARunTheDatabaseCannotServeLeavesTheBoardAlone) {
  Init();
  ASSERT_EQ(Run(Numbered(), ChipIn("first.txt")).Status, 0);
  struct Case {
    std::string What;
    std::vector<std::string> Args;
    std::map<std::string, std::string> Env;
    bool Stop;
    int Status;
    std::string Says;
  };
  const std::string trace = Dir.Path + "trace.txt";
  const std::vector<Case> cases = {
      {"stopped", Numbered({"--trace", trace}), {}, true, 3, "the line's database: cannot reach the database"},
      {"password",
       Numbered({"--trace", trace}),
       {{"PGPASSWORD", "guessed"}},
       false,
       3,
       "password authentication failed"},
      {"series",
       Numbered({"--trace", trace, "--serial-width", "3"}),
       {},
       false,
       2,
       "the series widget is 100:1, 2 bytes as retlw at 0x0800 in the database, not 100:1, 3 bytes as retlw at "
       "0x0800"},
      {"unknown series",
       {"-p", "16F88", "--db", Url, "--series", "gadget", "--trace", trace, "program", kFile},
       {},
       false,
       2,
       "has no series gadget"},
      {"no tables",
       {"-p", "16F88", "--db", PgServer::Shared().Url("postgres"), "--trace", trace, "program", kFile},
       {},
       false,
       3,
       "db init"},
  };
  for (const Case& c : cases) {
    auto env = SimWith(Counting(4096, 0x3FFF));
    env.insert(c.Env.begin(), c.Env.end());
    const std::string before = Dir.Read("chip.txt");
    std::filesystem::remove(trace);
    if (c.Stop) {
      ASSERT_TRUE(PgServer::Shared().Stop());
    }
    const CliRun r = Run(c.Args, env);
    if (c.Stop) {
      ASSERT_TRUE(PgServer::Shared().Start());
    }
    EXPECT_EQ(r.Status, c.Status) << c.What << "\n" << r.Err;
    EXPECT_NE(r.Err.find(c.Says), std::string::npos) << c.What << "\n" << r.Err;
    EXPECT_EQ(Dir.Read("chip.txt"), before) << c.What;
    // The trace's heading alone.
    const std::string traced = Dir.Exists("trace.txt") ? Dir.Read("trace.txt") : "";
    EXPECT_LE(std::count(traced.begin(), traced.end(), '\n'), 1) << c.What << "\n" << traced;
    EXPECT_EQ(r.Err.find("guessed"), std::string::npos) << r.Err;
  }
  // Nothing was taken or logged by the runs that stopped.
  EXPECT_EQ(States(), (std::map<uint64_t, std::string>{{100, "committed"}}));
  EXPECT_EQ(LogRows().size(), 1u);
}

// A station killed in the middle of a chip, and a database stopped in the
// middle of one: the number goes to the next chip, none is lost.
TEST_F(CliDb, AChipCutShortLeavesItsNumberToTheNext) {
  Init();
  {
    auto p = StartSlow(Numbered(), ChipIn("killed.txt"));
    p->Signal(SIGKILL);
    p->Wait();
  }
  EXPECT_EQ(States(), (std::map<uint64_t, std::string>{{100, "reserved"}}));
  ASSERT_EQ(Run(Numbered(), ChipIn("next.txt")).Status, 0);
  EXPECT_EQ(SerialIn("next.txt"), 100);

  {
    auto p = StartSlow(Numbered(), ChipIn("cut.txt"));
    ASSERT_TRUE(PgServer::Shared().Stop());
    const CliRun r = p->Wait();
    ASSERT_TRUE(PgServer::Shared().Start());
    EXPECT_EQ(r.Status, 3) << r.Err;
    EXPECT_NE(r.Err.find("serial number 101 but it is not recorded as used"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("the line's database"), std::string::npos) << r.Err;
  }
  ASSERT_EQ(Run(Numbered(), ChipIn("after.txt")).Status, 0);
  EXPECT_EQ(SerialIn("after.txt"), 101);
  EXPECT_EQ(States(), (std::map<uint64_t, std::string>{{100, "committed"}, {101, "committed"}}));
}

// A failed chip gives its number to the next, or burns it; every chip is
// logged to the database, and to the CSV log as well when one is named; a
// series once made is used by its name alone.
TEST_F(CliDb, FailedChipsAndTheLogs) {
  Init();
  const std::map<std::string, std::string> stuck = {{"QUENZIL_COM1", "sim"}, {"QUENZIL_SIM_FAULT", "stuck:0003"}};
  const std::string csv = Dir.Path + "bench.csv";
  // A dry run leaves the database as it was: no series made, nothing taken.
  ASSERT_EQ(Run(Numbered({"--dry-run"}), ChipIn("dry.txt")).Status, 0);
  {
    TPgConnection db;
    std::string error;
    TDbSeries stored;
    bool found = true;
    ASSERT_TRUE(db.Open(Url, error) && ReadDbSeries(db, "widget", stored, found, error)) << error;
    EXPECT_FALSE(found);
  }
  EXPECT_EQ(Run(Numbered({"--log", csv}), stuck).Status, 1);
  ASSERT_EQ(Run(Numbered({"--log", csv}), ChipIn("a.txt")).Status, 0);
  EXPECT_EQ(Run(Numbered({"--serial-burn-failed"}), stuck).Status, 1);
  const CliRun byName =
      Run({"-p", "16F88", "--db", Url, "--series", "widget", "--json", "program", kFile}, ChipIn("b.txt"));
  ASSERT_EQ(byName.Status, 0) << byName.Err;
  EXPECT_EQ(SerialIn("a.txt"), 100);
  EXPECT_EQ(SerialIn("b.txt"), 102);
  const nlohmann::json result = nlohmann::json::parse(byName.Out);
  EXPECT_EQ(result["serial"], 102);
  EXPECT_EQ(result["series"], "widget");
  EXPECT_EQ(result["station"], HostName() + ":1");
  EXPECT_EQ(byName.Out.find("postgresql"), std::string::npos) << byName.Out;
  EXPECT_EQ(States(), (std::map<uint64_t, std::string>{{100, "committed"}, {101, "burned"}, {102, "committed"}}));

  const std::vector<TLogRecord> rows = LogRows();
  ASSERT_EQ(rows.size(), 4u);
  const std::vector<std::string> serials = {rows[0].Serial, rows[1].Serial, rows[2].Serial, rows[3].Serial};
  EXPECT_EQ(serials, (std::vector<std::string>{"", "100", "101", "102"}));
  EXPECT_FALSE(rows[0].Ok);
  EXPECT_EQ(rows[0].FailureKind, "write-failure");
  EXPECT_EQ(rows[0].FailureAddress, "0x0003");
  EXPECT_TRUE(rows[1].Ok);
  EXPECT_EQ(rows[1].Checksum, "0x9A78");
  EXPECT_EQ(rows[1].Station, HostName() + ":1");
  // The CSV log has the two chips run with it.
  const std::string text = Dir.Read("bench.csv");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;
}

// Boards of a gang are stations of their own.
TEST_F(CliDb, EachBoardOfAGangIsAStation) {
  Init();
  const std::map<std::string, std::string> env = {
      {"QUENZIL_COM1", "sim"}, {"QUENZIL_COM2", "sim"}, {"QUENZIL_SIM_CHIP", Dir.Path + "gang-%n.txt"}};
  std::vector<std::string> args = Numbered({"-P", "1,2", "--station", "gang"});
  const CliRun r = Run(args, env);
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ((std::set<long>{SerialIn("gang-1.txt"), SerialIn("gang-2.txt")}), (std::set<long>{100, 101}));
  std::set<std::string> stations;
  for (const TLogRecord& row : LogRows()) stations.insert(row.Station);
  EXPECT_EQ(stations, (std::set<std::string>{"gang:1", "gang:2"}));
}

// The URL never carries the password: refused before anything else, and
// not repeated.
TEST_F(CliDb, APasswordInTheDbUrlIsRefused) {
  const CliRun r = Run({"-p", "16F88", "--db", "postgresql://bench:hunter2@/x", "program", kFile}, ChipIn("c.txt"));
  EXPECT_EQ(r.Status, 2);
  EXPECT_NE(r.Err.find("--db: the database URL carries a password"), std::string::npos) << r.Err;
  EXPECT_EQ(r.Err.find("hunter2"), std::string::npos) << r.Err;
}

}  // namespace
