// The report as a table for the terminal.
#pragma once

#include <string>

#include "report/LineReport.h"

// Lines ended by LF; names have their control bytes replaced.
std::string ReportText(const TLineReport& report);
