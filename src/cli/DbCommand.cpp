/*
 * Brings the line's database to the current schema and reports what that took. RunDbCommand checks
 * the URL, opens the connection and then creates or upgrades the tables; the first step that fails
 * ends the run. Every return goes through finish, so the exit status, the JSON result and the
 * printed message agree.
 */
#include "cli/DbCommand.h"

#include <iostream>
#include <nlohmann/json.hpp>

#include "cli/ConsoleView.h"
#include "cli/ExitStatus.h"
#include "cli/JsonText.h"
#include "linedb/LineSchema.h"
#include "linedb/PgConnection.h"

int RunDbCommand(const TCliOptions& o) {
  nlohmann::json result = {{"command", "db " + o.DbAction}};
  // With Json the result goes to standard output on failure too, beside the error line on standard
  // error. Quiet drops only the success message.
  const auto finish = [&](int status, const std::string& message) {
    result["status"] = status;
    result["message"] = message;
    if (o.Json) std::cout << JsonText(result) << "\n";
    if (status != esSuccess)
      std::cerr << "quenzil-cli: error: " << ConsoleView::Printable(message) << "\n";
    else if (!o.Quiet && !o.Json)
      std::cout << message << "\n";
    return status;
  };
  // The URL is not echoed: what the user typed may hold more than it should.
  if (std::string problem = DbUrlProblem(o.DbUrl); !problem.empty()) return finish(esUsage, problem);
  TPgConnection db;
  std::string error;
  if (!db.Open(o.DbUrl, error)) return finish(esFileError, error);
  // The version found before the call: 0 means there were no tables yet.
  int from = 0;
  if (!InitLineSchema(db, error, kLineSchemaVersion, &from)) return finish(esFileError, error);
  result["schema_version"] = kLineSchemaVersion;
  result["previous_version"] = from;
  const std::string version = "schema version " + std::to_string(kLineSchemaVersion);
  if (from == kLineSchemaVersion) return finish(esSuccess, "the database is up to date (" + version + ")");
  if (from == 0) return finish(esSuccess, "the database's tables were created (" + version + ")");
  return finish(esSuccess, "the database was upgraded from schema version " + std::to_string(from) + " to " +
                               std::to_string(kLineSchemaVersion));
}
