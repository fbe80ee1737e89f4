#include "report/ReportText.h"

#include <algorithm>
#include <cstdio>

#include "base/PrintableText.h"
#include "production/ProductionLog.h"

namespace {

std::string Padded(std::string text, size_t width, bool right) {
  if (text.size() >= width) return text;
  return right ? std::string(width - text.size(), ' ') + text : text + std::string(width - text.size(), ' ');
}

std::string Row(const std::vector<std::string>& cells, size_t nameWidth) {
  static const size_t widths[] = {0, 6, 6, 7, 8, 26, 26, 8};
  std::string line = Padded(cells[0], nameWidth, false);
  for (size_t i = 1; i < cells.size(); ++i) line += "  " + Padded(cells[i], widths[i], i < 5 || i == 7);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line + "\n";
}

std::vector<std::string> Cells(const TStationReport& s, const std::string& name) {
  char rate[32] = "";
  if (s.ChipsPerHour) std::snprintf(rate, sizeof rate, "%.1f", *s.ChipsPerHour);
  return {name,
          std::to_string(s.Chips),
          std::to_string(s.Ok),
          std::to_string(s.Failed),
          std::to_string(s.NumbersUsed),
          s.Chips ? IsoLocalTime(s.First) : "-",
          s.Chips ? IsoLocalTime(s.Last) : "-",
          s.ChipsPerHour ? rate : "-"};
}

}  // namespace

std::string ReportText(const TLineReport& report) {
  size_t nameWidth = 7;
  for (const TStationReport& s : report.Stations)
    nameWidth = std::max(nameWidth, std::min<size_t>(PrintableText(s.Station, false).size(), 32));
  std::string text =
      Row({"station", "chips", "good", "failed", "serials", "first chip", "last chip", "chips/h"}, nameWidth);
  for (const TStationReport& s : report.Stations) text += Row(Cells(s, PrintableText(s.Station, false)), nameWidth);
  text += Row(Cells(report.Total, "total"), nameWidth);
  if (report.Total.Failed == 0) return text;
  text += "\nfailures:\n";
  for (const TStationReport& s : report.Stations)
    for (const TFailureCount& f : s.Failures)
      text += "  " + PrintableText(s.Station, false) + ": " + std::to_string(f.Count) + " " +
              PrintableText(f.Kind, false) + (f.Area.empty() ? "" : " in " + PrintableText(f.Area, false)) + "\n";
  return text;
}
