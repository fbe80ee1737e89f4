// The line's database against a real PostgreSQL server of the tests' own:
// its schema created, upgraded and guarded, log rows written and read back,
// and the connection's errors.
#include <gtest/gtest.h>

#include "PgServer.h"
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
