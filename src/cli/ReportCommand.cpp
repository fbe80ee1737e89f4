/*
 * Defines the report subcommand, checks its options and carries it out. Records from the CSV log
 * or the database end up in one TCsvLog, MakeLineReport turns them into figures, and these go out
 * as a web page, JSON or text. ReportUsageProblem has to come back empty before RunReport is
 * called, because RunReport does not check the options again. Errors pass through Fail, which
 * keeps the message, the JSON result and the exit status in step.
 */
#include "cli/ReportCommand.h"

#include <iostream>

#include "cli/ConsoleView.h"
#include "cli/ExitStatus.h"
#include "cli/JsonText.h"
#include "cli/PollPlatform.h"
#include "cli/ReadTarget.h"
#include "linedb/LineCounts.h"
#include "linedb/LineLog.h"
#include "linedb/LineSchema.h"
#include "linedb/PgConnection.h"
#include "production/ProductionLog.h"
#include "report/CsvLog.h"
#include "report/IsoTime.h"
#include "report/ReportHtml.h"
#include "report/ReportJson.h"
#include "report/ReportText.h"

namespace {

// Returns the status it was given, so a caller can report and leave in one statement. Standard
// output gets nothing but the JSON object, and that only with --json.
int Fail(const TCliOptions& o, int status, const std::string& message) {
  std::cerr << "quenzil-cli: error: " << ConsoleView::Printable(message) << "\n";
  if (o.Json)
    std::cout << JsonText({{"outcome", OutcomeName(status)}, {"exit_status", status}, {"message", message}}) << "\n";
  return status;
}

// The log rows of the line's database, as the CSV log's records; esSuccess
// or the status that ends the run.
int ReadDatabase(const TCliOptions& o, std::time_t since, TCsvLog& log) {
  TPgConnection db;
  std::string error;
  // The URL is not repeated: the reason names the server.
  if (!db.Open(o.DbUrl, error) || !CheckLineSchema(db, error))
    return Fail(o, esFileError, "the line's database: " + error);
  if (!o.Series.empty()) {
    bool known = false;
    // The return value says whether the query worked, known what it found. A failed query is thus
    // a file error, a series the database does not have a usage error.
    if (!SeriesKnown(db, o.Series, known, error)) return Fail(o, esFileError, "the line's database: " + error);
    if (!known) return Fail(o, esUsage, "the line's database has no series " + o.Series);
  }
  log.Records = ReadLogRecords(db, o.Series, since, error);
  // Failure shows only in error, so an empty list without one is a valid result: a report on no
  // chips.
  if (!error.empty()) return Fail(o, esFileError, "the line's database: " + error);
  return esSuccess;
}

}  // namespace

// The options are bound to o by reference and filled when the command line is parsed, so o must
// still exist then.
void AddReportCommand(CLI::App& app, TCliOptions& o) {
  CLI::App* report = app.add_subcommand(
      "report",
      "count the chips of the production log (--log FILE) or of the line's database (--db URL), per station and in "
      "total: good, failed by kind, serial numbers, first and last chip, chips per hour");
  report
      ->add_option("--since", o.Since,
                   "only chips done at or after TIME (2026-12-16, 2026-12-16T08:00, 2026-12-16T08:00:00+01:00)")
      ->type_name("TIME");
  report->add_option("--html", o.HtmlFile, "also write the report as one web page with charts to FILE")
      ->type_name("FILE");
}

// Gives the first problem found, or an empty string. The order matters: once the first two checks
// have passed, exactly one source is set, and the later ones can go by DbUrl alone.
std::string ReportUsageProblem(const TCliOptions& o) {
  // Only a place for the parser to write to; RunReport parses the text again for its own use.
  std::time_t since;
  if (o.LogFile.empty() && o.DbUrl.empty()) return "report needs the log to read: --log FILE or --db URL";
  if (!o.LogFile.empty() && !o.DbUrl.empty()) return "report reads --log FILE or --db URL, not both";
  if (!o.DbUrl.empty())
    if (const std::string problem = DbUrlProblem(o.DbUrl); !problem.empty()) return "--db: " + problem;
  if (!o.Series.empty() && o.DbUrl.empty()) return "--series chooses a series of the line's database: give --db URL";
  if (!o.Since.empty() && !ParseIsoTime(o.Since, since))
    return "--since " + o.Since + ": give a time such as 2026-12-16T08:00 or 2026-12-16T08:00:00+01:00";
  if (o.HtmlFile == "-" && o.Json) return "--html - writes the page on standard output: --json cannot go there too";
  return {};
}

int RunReport(const TCliOptions& o) {
  std::optional<std::time_t> since;
  // emplace() creates the value that the parser then fills. An absent since means no limit, which
  // stays distinct from a given time.
  if (!o.Since.empty()) ParseIsoTime(o.Since, since.emplace());
  TCsvLog log;
  std::string source;
  if (!o.DbUrl.empty()) {
    // The condition relies on esSuccess being 0. The database query takes a plain time, so no
    // limit becomes 0; reading the CSV log takes none, and its limit is left to MakeLineReport.
    if (int status = ReadDatabase(o, since.value_or(0), log)) return status;
    source = "the line's database" + (o.Series.empty() ? std::string() : ", series " + o.Series);
  } else {
    std::string error;
    if (!ReadCsvLog(o.LogFile, log, error)) return Fail(o, esFileError, "the log cannot be read: " + error);
    source = o.LogFile;
  }
  // A line that makes no sense is left out, and said so: the rest still counts.
  for (const TDamagedLine& d : log.Damaged)
    std::cerr << "quenzil-cli: warning: " << ConsoleView::Printable(o.LogFile) << " line " << d.Line
              << " left out: " << ConsoleView::Printable(d.Reason) << "\n";
  const TLineReport report = MakeLineReport(log.Records, since);

  // The page is written before any report goes to standard output, so a failed write with --json
  // leaves one JSON object there, the error's.
  if (!o.HtmlFile.empty()) {
    const std::string page = ReportHtml(report, {source, o.Since, log.Damaged});
    bool interrupted = false;
    std::string error;
    if (!WriteReadTarget(
            o.HtmlFile, page, [] { return PollPlatform::Interrupted(); }, error, interrupted)) {
      if (interrupted) return Fail(o, esCancelled, "cancelled: the page was not written");
      return Fail(o, esFileError, "the page cannot be written to " + o.HtmlFile + ": " + error);
    }
  }
  if (o.Json) {
    nlohmann::json result = ReportJson(report);
    if (o.DbUrl.empty())
      result["log"] = o.LogFile;
    else
      result["series"] = o.Series.empty() ? nlohmann::json() : nlohmann::json(o.Series);
    result["since"] = since ? nlohmann::json(IsoLocalTime(*since)) : nlohmann::json();
    nlohmann::json damaged = nlohmann::json::array();
    for (const TDamagedLine& d : log.Damaged) damaged.push_back({{"line", d.Line}, {"reason", d.Reason}});
    result["damaged_lines"] = damaged;
    result["outcome"] = OutcomeName(esSuccess);
    result["exit_status"] = esSuccess;
    std::cout << JsonText(result) << "\n";
  } else if (o.HtmlFile != "-") {
    std::cout << ReportText(report);
  }
  return esSuccess;
}
