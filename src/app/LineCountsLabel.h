// The status bar's chip counts at a station of a line: the whole line's
// totals from its database beside the station's own.
#pragma once

#include <string>

class TPgConnection;

// caption with the line's chips of the series added; caption alone when the
// database cannot tell them (the counts inform, they never stop the line).
std::string WithLineCounts(const std::string& caption, TPgConnection& db, const std::string& series);
