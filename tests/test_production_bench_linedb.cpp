// The window as a station of a line: automatic programming that takes each
// chip's number from the line's database and logs each chip there, and the
// Production dialog's database fields.
#include <gtest/gtest.h>

#include "AutoRig.h"
#include "PgServer.h"
#include "linedb/DbSerials.h"
#include "linedb/LineLog.h"
#include "linedb/LineSchema.h"

namespace {

class WindowStation : public PgTest {
 protected:
  void SetUp() override {
    PgTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Db.Open(Url, Error) && InitLineSchema(Db, Error)) << Error;
    TProductionSettings& p = Rig.Fm->Production;
    p.Serial = true;
    p.Series = "1000";
    p.Address = "0x100";
    p.DbUrl = Url;
    p.DbSeries = "widget";
  }
  void Cycle(const std::function<void(TSimBoard&)>& fault = nullptr) {
    Rig.NewChipOnTray(fault);
    Rig.Insert();
    Rig.Remove();
  }
  // The number in a chip taken out of the socket: two RETLW words at 0x100.
  int SerialOf(size_t chip) {
    const std::vector<TSimChip> removed = Rig.Removed();
    if (chip >= removed.size() || removed[chip].Rom.size() <= 0x101) return -1;
    return (removed[chip].Rom[0x100] & 0xFF) << 8 | (removed[chip].Rom[0x101] & 0xFF);
  }
  AutoRig Rig;
  TPgConnection Db;
  std::string Error;
};

TEST_F(WindowStation, NumbersAndLogRowsComeFromTheDatabase) {
  Rig.SwitchOn();
  ASSERT_TRUE(Rig.Fm->Ctl.AutoProgram.Checked) << ::testing::PrintToString(Rig.H.View.Texts());
  Cycle([](TSimBoard& b) {
    b.Faults.StuckAddress = 0x10;
    b.Faults.StuckValue = 0x3FFF;
  });
  Cycle();
  Cycle();
  ASSERT_EQ(Rig.H.View.Texts().size(), 1u);
  EXPECT_EQ(Rig.H.View.Texts()[0].rfind("ROM programming error", 0), 0u) << Rig.H.View.Texts()[0];
  EXPECT_EQ(Rig.Fm->Ctl.CountLabel.Caption, "Done 2  Failed 1  Line: done 3  failed 1");
  // The failed chip's number went to the next.
  EXPECT_EQ(SerialOf(1), 1000);
  EXPECT_EQ(SerialOf(2), 1001);
  const std::vector<TLogRecord> rows = ReadLogRecords(Db, "widget", 0, Error);
  ASSERT_EQ(rows.size(), 3u) << Error;
  EXPECT_FALSE(rows[0].Ok);
  EXPECT_EQ(rows[0].FailureKind, "write-failure");
  EXPECT_EQ(rows[1].Serial, "1000");
  EXPECT_EQ(rows[2].Serial, "1001");
  EXPECT_EQ(rows[2].Station, HostName() + ":1");
  TDbSeries stored;
  bool found = false;
  ASSERT_TRUE(ReadDbSeries(Db, "widget", stored, found, Error) && found) << Error;
  EXPECT_EQ(stored.Address, 0x100);
}

TEST_F(WindowStation, DoesNotStartWhenTheDatabaseCannotServe) {
  ASSERT_TRUE(PgServer::Shared().Stop());
  Rig.SwitchOn();
  ASSERT_TRUE(PgServer::Shared().Start());
  EXPECT_FALSE(Rig.Fm->Ctl.AutoProgram.Checked);
  ASSERT_EQ(Rig.H.View.Texts().size(), 1u);
  EXPECT_EQ(Rig.H.View.Texts()[0].rfind("The line's database: cannot reach the database", 0), 0u)
      << Rig.H.View.Texts()[0];
  // A series the database keeps otherwise.
  ASSERT_TRUE(Db.Open(Url, Error)) << Error;
  ASSERT_TRUE(EnsureDbSeries(Db, {"widget", {1000, 1}, 2, TSerialForm::Word, 0x100}, Error)) << Error;
  Rig.SwitchOn();
  EXPECT_FALSE(Rig.Fm->Ctl.AutoProgram.Checked);
  ASSERT_EQ(Rig.H.View.Texts().size(), 2u);
  EXPECT_NE(Rig.H.View.Texts()[1].find("the series widget is"), std::string::npos) << Rig.H.View.Texts()[1];
}

TEST(ProductionDialogDb, KeepsTheDatabaseButNeverAPassword) {
  AppHarness h;
  TProjFm& fm = h.Start();
  struct Case {
    std::string Url, Series, Error;
  };
  const std::vector<Case> cases = {
      {"postgresql://bench:secret@line/production", "widget",
       "The database URL carries a password; remove it and put the password in ~/.pgpass (or the file PGPASSFILE "
       "names)"},
      {"postgresql://bench@line/production", "", "Give the name of the series the database keeps the numbers under"},
      {"postgresql://bench@line/production", "widget", ""},
  };
  for (const Case& c : cases) {
    h.View.OnShowModal = [&](TForm& form) {
      auto& d = dynamic_cast<TProductionFm&>(form);
      d.SerialCheck.Checked = true;
      d.DbEdit.Text = c.Url;
      d.DbSeriesEdit.Text = c.Series;
      d.StationEdit.Text = "bench 3";
      d.OKButtClick();
      EXPECT_EQ(d.Error, c.Error);
      return d.ModalResult == mrOk ? mrOk : mrCancel;
    };
    fm.Production1Click();
  }
  EXPECT_EQ(h.Dir.Read("production.txt").find("secret"), std::string::npos);
  h.Fm.reset();
  const TProductionSettings back = h.Start().Production;
  EXPECT_EQ(back.DbUrl, "postgresql://bench@line/production");
  EXPECT_EQ(back.DbSeries, "widget");
  EXPECT_EQ(back.Station, "bench 3");
}

}  // namespace
