// quenzil-cli with the line's database, as a process against a PostgreSQL
// server of the tests' own.
#include <nlohmann/json.hpp>

#include "CliFixture.h"
#include "PgServer.h"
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

}  // namespace
