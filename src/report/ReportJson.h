// The report as JSON, for scripts: the same numbers as the table and the page.
#pragma once

#include <nlohmann/json.hpp>

#include "report/LineReport.h"

// {"stations": [...], "total": {...}}; times in ISO 8601 local time with the
// offset, null where there is none.
nlohmann::json ReportJson(const TLineReport& report);
