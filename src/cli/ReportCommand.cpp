#include "cli/ReportCommand.h"

#include <iostream>

#include "cli/ConsoleView.h"
#include "cli/ExitStatus.h"
#include "cli/JsonText.h"
#include "cli/PollPlatform.h"
#include "cli/ReadTarget.h"
#include "production/ProductionLog.h"
#include "report/CsvLog.h"
#include "report/IsoTime.h"
#include "report/ReportHtml.h"
#include "report/ReportJson.h"
#include "report/ReportText.h"

namespace {

int Fail(const TCliOptions& o, int status, const std::string& message) {
  std::cerr << "quenzil-cli: error: " << ConsoleView::Printable(message) << "\n";
  if (o.Json)
    std::cout << JsonText({{"outcome", OutcomeName(status)}, {"exit_status", status}, {"message", message}}) << "\n";
  return status;
}

}  // namespace

void AddReportCommand(CLI::App& app, TCliOptions& o) {
  CLI::App* report =
      app.add_subcommand("report",
                         "count the chips of the production log given with --log FILE, per station and in total: good, "
                         "failed by kind, serial numbers, first and last chip, chips per hour (offline)");
  report
      ->add_option("--since", o.Since,
                   "only chips done at or after TIME (2026-12-16, 2026-12-16T08:00, "
                   "2026-12-16T08:00:00+01:00)")
      ->type_name("TIME");
  report->add_option("--html", o.HtmlFile, "also write the report as one web page with charts to FILE")
      ->type_name("FILE");
}

std::string ReportUsageProblem(const TCliOptions& o) {
  std::time_t since;
  if (o.LogFile.empty()) return "report needs the log to read: --log FILE";
  if (!o.Since.empty() && !ParseIsoTime(o.Since, since))
    return "--since " + o.Since + ": give a time such as 2026-12-16T08:00 or 2026-12-16T08:00:00+01:00";
  if (o.HtmlFile == "-" && o.Json) return "--html - writes the page on standard output: --json cannot go there too";
  return {};
}

int RunReport(const TCliOptions& o) {
  std::optional<std::time_t> since;
  if (!o.Since.empty()) ParseIsoTime(o.Since, since.emplace());
  TCsvLog log;
  std::string error;
  if (!ReadCsvLog(o.LogFile, log, error)) return Fail(o, esFileError, "the log cannot be read: " + error);
  // A line that makes no sense is left out, and said so: the rest still counts.
  for (const TDamagedLine& d : log.Damaged)
    std::cerr << "quenzil-cli: warning: " << ConsoleView::Printable(o.LogFile) << " line " << d.Line
              << " left out: " << ConsoleView::Printable(d.Reason) << "\n";
  const TLineReport report = MakeLineReport(log.Records, since);

  if (!o.HtmlFile.empty()) {
    const std::string page = ReportHtml(report, {o.LogFile, o.Since, log.Damaged});
    bool interrupted = false;
    if (!WriteReadTarget(
            o.HtmlFile, page, [] { return PollPlatform::Interrupted(); }, error, interrupted)) {
      if (interrupted) return Fail(o, esCancelled, "cancelled: the page was not written");
      return Fail(o, esFileError, "the page cannot be written to " + o.HtmlFile + ": " + error);
    }
  }
  if (o.Json) {
    nlohmann::json result = ReportJson(report);
    result["log"] = o.LogFile;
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
