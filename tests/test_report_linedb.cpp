// The report from the line's database, on a PostgreSQL server of the tests'
// own: the log rows of two stations, counted per station and in total, the
// same as the CSV log of the same chips; and the line's totals for every
// station's status bar.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "AutoRig.h"
#include "CliRunner.h"
#include "PgServer.h"
#include "TempDir.h"
#include "linedb/LineCounts.h"
#include "linedb/LineLog.h"
#include "linedb/LineSchema.h"
#include "production/ProductionLog.h"

namespace {

struct TChip {
  std::string Station, Series;
  std::time_t Time;
  bool Ok;
  std::string Serial;
};

// 2026-12-16T09:00:00+01:00 and on.
constexpr std::time_t kNine = 1797408000;

const std::vector<TChip> kChips = {
    {"bench-a", "S1", kNine + 30, true, "100"},   {"bench-b", "S1", kNine + 40, true, "101"},
    {"bench-a", "S1", kNine + 90, false, ""},     {"bench-b", "S1", kNine + 100, true, "102"},
    {"bench-a", "S1", kNine + 3700, true, "103"}, {"bench-c", "S2", kNine + 50, true, "7"},
};

TLogEntry EntryOf(const TChip& c) {
  TLogEntry e;
  e.Time = c.Time;
  e.Port = "1 sim";
  e.Board = "Quenzil";
  e.Chip = "16F84A";
  e.File = "blink.hex";
  e.Serial = c.Serial;
  e.Operation = "program";
  e.Outcome.Kind = c.Ok ? TOutcomeKind::Completed : TOutcomeKind::Difference;
  if (!c.Ok) e.Outcome.Area = "ROM";
  e.Seconds = 30;
  return e;
}

class ReportFromDb : public PgTest {
 protected:
  void SetUp() override {
    PgTest::SetUp();
    if (HasFatalFailure()) return;
    std::string error;
    ASSERT_TRUE(Db.Open(Url, error)) << error;
    ASSERT_TRUE(InitLineSchema(Db, error)) << error;
  }
  void Log(const std::vector<TChip>& chips) {
    for (const TChip& c : chips) {
      std::string error;
      ASSERT_TRUE(AppendLogRow(Db, EntryOf(c), c.Station, c.Series, error)) << error;
    }
  }
  static CliRun Report(std::vector<std::string> args) {
    args.insert(args.begin(), "report");
    return CliProcess(QUENZIL_CLI, args, {{"TZ", "CET-1"}}).Wait();
  }
  TPgConnection Db;
};

TEST_F(ReportFromDb, ShowsEveryStationOfTheSeriesAndTheSameTotalsAsTheLog) {
  Log(kChips);
  const CliRun run = Report({"--db", Url, "--series", "S1", "--json"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const nlohmann::json result = nlohmann::json::parse(run.Out);
  ASSERT_EQ(result["stations"].size(), 2u) << run.Out;
  const nlohmann::json& a = result["stations"][0];
  const nlohmann::json& b = result["stations"][1];
  EXPECT_EQ(a["station"], "bench-a");
  EXPECT_EQ(a["chips"], 3);
  EXPECT_EQ(a["failed"], 1);
  EXPECT_EQ(a["numbers_used"], 2);
  EXPECT_EQ(a["first"], "2026-12-16T09:00:30+01:00");
  EXPECT_EQ(a["last"], "2026-12-16T10:01:40+01:00");
  EXPECT_EQ(b["station"], "bench-b");
  EXPECT_EQ(b["chips"], 2);
  EXPECT_EQ(b["failed"], 0);
  EXPECT_EQ(result["series"], "S1");

  // The CSV log of the same chips counts the same in total.
  TempDir dir;
  std::string text = LogHeader();
  for (const TChip& c : kChips)
    if (c.Series == "S1") text += LogLine(EntryOf(c));
  const CliRun csv = Report({"--log", dir.Write("line.csv", text), "--json"});
  ASSERT_EQ(csv.Status, 0) << csv.Err;
  EXPECT_EQ(nlohmann::json::parse(csv.Out)["total"], result["total"]);

  // Without --series, every series of the line; --since as for the log.
  const CliRun all = Report({"--db", Url, "--json", "--since", "2026-12-16T09:01:00+01:00"});
  ASSERT_EQ(all.Status, 0) << all.Err;
  const nlohmann::json since = nlohmann::json::parse(all.Out);
  EXPECT_EQ(since["total"]["chips"], 3);
  EXPECT_EQ(since["stations"].size(), 2u);  // bench-c's chip came before
}

TEST_F(ReportFromDb, LineCountsAreTheWholeLines) {
  Log(kChips);
  TLineCounts counts;
  std::string error;
  ASSERT_TRUE(ReadLineCounts(Db, "S1", counts, error)) << error;
  EXPECT_EQ(counts.Chips, 5);
  EXPECT_EQ(counts.Ok, 4);
  EXPECT_EQ(counts.Failed, 1);
  ASSERT_TRUE(ReadLineCounts(Db, "", counts, error)) << error;
  EXPECT_EQ(counts.Chips, 6);
}

TEST_F(ReportFromDb, ADatabaseThatCannotBeReadOrASeriesItLacksEndsTheRun) {
  Log(kChips);
  const struct {
    std::vector<std::string> Args;
    int Status;
    std::string Says;
  } cases[] = {
      {{"--db", Url, "--series", "S9"}, 2, "the line's database has no series S9"},
      {{"--db", "postgresql://bench@/none?host=/nonexistent&port=1"}, 3, "cannot reach the database"},
      {{"--db", "postgresql://bench:secret@/none"}, 2, "--db:"},
      {{"--db", Url, "--log", "x.csv"}, 2, "not both"},
      {{"--series", "S1", "--log", "x.csv"}, 2, "--series"},
  };
  for (const auto& c : cases) {
    const CliRun run = Report(c.Args);
    EXPECT_EQ(run.Status, c.Status) << c.Says << ": " << run.Err;
    EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
    EXPECT_EQ(run.Err.find("secret"), std::string::npos) << run.Err;
  }
  // A database nobody ran db init on.
  const std::string empty = PgServer::Shared().NewDatabase("report_no_schema");
  const CliRun run = Report({"--db", empty});
  EXPECT_EQ(run.Status, 3) << run.Err;
  EXPECT_NE(run.Err.find("db init"), std::string::npos) << run.Err;
}

// A station's window shows the whole line's chips beside its own, each
// chip's row counted as soon as it is written.
TEST_F(ReportFromDb, TheWindowsStatusBarShowsTheLinesTotals) {
  Log({{"bench-b", "widget", kNine, true, ""},
       {"bench-b", "widget", kNine + 60, false, ""},
       {"bench-c", "other", kNine, true, ""}});
  AutoRig rig;
  rig.Fm->Production.DbUrl = Url;
  rig.Fm->Production.DbSeries = "widget";
  rig.SwitchOn();
  ASSERT_TRUE(rig.Fm->Ctl.AutoProgram.Checked) << ::testing::PrintToString(rig.H.View.Texts());
  for (int chip = 0; chip < 2; ++chip) {
    rig.NewChipOnTray();
    rig.Insert();
    rig.Remove();
  }
  EXPECT_EQ(rig.Fm->Ctl.CountLabel.Caption, "Done 2  Failed 0  Line: done 4  failed 1");
  EXPECT_EQ(rig.Fm->FlyForm.CountLabel.Caption, rig.Fm->Ctl.CountLabel.Caption);
}

}  // namespace
