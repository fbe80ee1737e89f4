// quenzil-cli report: the counts of a production line from its log.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "cli/CliOptions.h"

// The report command and its own options.
void AddReportCommand(CLI::App& app, TCliOptions& options);

// Empty when the options make a report, otherwise the usage error.
std::string ReportUsageProblem(const TCliOptions& options);

// Reads the log, prints the table or the JSON, writes the page; the exit status.
int RunReport(const TCliOptions& options);
