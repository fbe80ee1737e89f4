// The report as one web page that needs nothing else: no script, no file or
// address beside it, its charts drawn in inline SVG.
#pragma once

#include <string>
#include <vector>

#include "report/CsvLog.h"
#include "report/LineReport.h"

struct TReportPage {
  std::string Source;  // what was read: the log's name, or the database's
  std::string Since;   // as given; empty for all
  std::vector<TDamagedLine> Damaged;
};

std::string ReportHtml(const TLineReport& report, const TReportPage& page);
