#include "report/ReportHtml.h"

#include <algorithm>
#include <map>
#include <set>

#include "production/ProductionLog.h"
#include "report/HtmlText.h"

namespace {

const char* const kColours[] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd", "#8c564b", "#e377c2", "#17becf"};

const char kStyle[] = R"(body{font-family:sans-serif;margin:2em;color:#222}
table{border-collapse:collapse;margin:1em 0}
th,td{border:1px solid #bbb;padding:.3em .6em;text-align:right}
th:first-child,td:first-child{text-align:left}
tr.total td{font-weight:bold}
.chart{overflow-x:auto}
svg text{font-size:11px;fill:#333}
.swatch{display:inline-block;width:.9em;height:.9em;margin:0 .3em 0 1em;vertical-align:middle}
)";

std::string Colour(size_t index) { return kColours[index % std::size(kColours)]; }

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

std::string ChipCount(int chips) { return std::to_string(chips) + (chips == 1 ? " chip" : " chips"); }

std::string Cell(const std::string& text) { return "<td>" + HtmlText(text) + "</td>"; }

std::string CountsRow(const TStationReport& s, const std::string& name, const char* rowClass) {
  std::string row = std::string("<tr") + (*rowClass ? std::string(" class=\"") + rowClass + "\"" : "") + ">";
  row += Cell(name) + Cell(std::to_string(s.Chips)) + Cell(std::to_string(s.Ok)) + Cell(std::to_string(s.Failed)) +
         Cell(std::to_string(s.NumbersUsed)) + Cell(s.Chips ? IsoLocalTime(s.First) : "") +
         Cell(s.Chips ? IsoLocalTime(s.Last) : "") + Cell(s.ChipsPerHour ? Number(*s.ChipsPerHour) : "");
  return row + "</tr>\n";
}

std::string CountsTable(const TLineReport& report) {
  std::string html =
      "<table>\n<tr><th>Station</th><th>Chips</th><th>Good</th><th>Failed</th><th>Serial numbers</th>"
      "<th>First chip</th><th>Last chip</th><th>Chips per hour</th></tr>\n";
  for (const TStationReport& s : report.Stations) html += CountsRow(s, s.Station, "");
  html += CountsRow(report.Total, "All stations", "total");
  return html + "</table>\n";
}

// "12-16 09:00" under an hour's bars.
std::string HourLabel(std::time_t hour) {
  const std::string iso = IsoLocalTime(hour);
  return iso.size() >= 16 ? iso.substr(5, 5) + " " + iso.substr(11, 5) : iso;
}

// Grouped bars: for each hour that had chips, one bar per station.
std::string HourChart(const TLineReport& report) {
  std::set<std::time_t> hours;
  int most = 1;
  for (const TStationReport& s : report.Stations)
    for (const THourCount& h : s.PerHour) {
      hours.insert(h.Hour);
      most = std::max(most, h.Chips);
    }
  const int stations = static_cast<int>(report.Stations.size());
  const int bar = 12, group = std::max(64, stations * bar + 16), left = 44, top = 10, plot = 200;
  const int width = left + group * static_cast<int>(hours.size()) + 10, height = top + plot + 30;
  std::string svg = "<div class=\"chart\"><svg xmlns=\"http://www.w3.org/2000/svg\" id=\"chips-per-hour\" width=\"" +
                    std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" role=\"img\">\n";
  svg += "<title>Chips per hour per station</title>\n";
  // The axis: zero, half and the most in an hour.
  for (int tick : std::set<int>{0, most / 2, most}) {
    const int y = top + plot - tick * plot / most;
    svg += "<line x1=\"" + std::to_string(left - 4) + "\" y1=\"" + std::to_string(y) + "\" x2=\"" +
           std::to_string(width - 10) + "\" y2=\"" + std::to_string(y) + "\" stroke=\"#ddd\"/>";
    svg += "<text x=\"" + std::to_string(left - 6) + "\" y=\"" + std::to_string(y + 4) + "\" text-anchor=\"end\">" +
           std::to_string(tick) + "</text>\n";
  }
  int column = 0;
  for (std::time_t hour : hours) {
    const int x0 = left + column++ * group + 8;
    for (int k = 0; k < stations; ++k) {
      const TStationReport& s = report.Stations[static_cast<size_t>(k)];
      const auto it =
          std::find_if(s.PerHour.begin(), s.PerHour.end(), [&](const THourCount& h) { return h.Hour == hour; });
      if (it == s.PerHour.end()) continue;
      const int h = static_cast<int>(static_cast<long long>(it->Chips) * plot / most);
      const std::string name = HtmlText(s.Station), when = HtmlText(IsoLocalTime(hour));
      svg += "<rect class=\"bar\" x=\"" + std::to_string(x0 + k * bar) + "\" y=\"" + std::to_string(top + plot - h) +
             "\" width=\"" + std::to_string(bar - 2) + "\" height=\"" + std::to_string(h) + "\" fill=\"" +
             Colour(static_cast<size_t>(k)) + "\" data-station=\"" + name + "\" data-hour=\"" + when +
             "\" data-chips=\"" + std::to_string(it->Chips) + "\"><title>" + name + ", " + when + ": " +
             ChipCount(it->Chips) + "</title></rect>\n";
    }
    svg += "<text x=\"" + std::to_string(x0) + "\" y=\"" + std::to_string(top + plot + 16) + "\">" +
           HtmlText(HourLabel(hour)) + "</text>\n";
  }
  svg += "</svg></div>\n<p>";
  for (int k = 0; k < stations; ++k)
    svg += "<span class=\"swatch\" style=\"background:" + Colour(static_cast<size_t>(k)) + "\"></span>" +
           HtmlText(report.Stations[static_cast<size_t>(k)].Station);
  return svg + "</p>\n";
}

// One horizontal bar per kind of failure.
std::string FailureChart(const std::vector<TFailureCount>& kinds) {
  int most = 1;
  for (const TFailureCount& f : kinds) most = std::max(most, f.Count);
  const int label = 160, plot = 380, row = 24;
  const int width = label + plot + 60, height = row * static_cast<int>(kinds.size()) + 10;
  std::string svg = "<div class=\"chart\"><svg xmlns=\"http://www.w3.org/2000/svg\" id=\"failures-by-kind\" width=\"" +
                    std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" role=\"img\">\n";
  svg += "<title>Failures by kind</title>\n";
  int y = 5;
  for (const TFailureCount& f : kinds) {
    const int w = std::max(1, static_cast<int>(static_cast<long long>(f.Count) * plot / most));
    const std::string kind = HtmlText(f.Kind);
    svg += "<text x=\"" + std::to_string(label - 6) + "\" y=\"" + std::to_string(y + 15) + "\" text-anchor=\"end\">" +
           kind + "</text>";
    svg += "<rect class=\"bar\" x=\"" + std::to_string(label) + "\" y=\"" + std::to_string(y + 2) + "\" width=\"" +
           std::to_string(w) + "\" height=\"" + std::to_string(row - 6) + "\" fill=\"#d62728\" data-kind=\"" + kind +
           "\" data-count=\"" + std::to_string(f.Count) + "\"><title>" + kind + ": " + std::to_string(f.Count) +
           "</title></rect>";
    svg += "<text x=\"" + std::to_string(label + w + 6) + "\" y=\"" + std::to_string(y + 15) + "\">" +
           std::to_string(f.Count) + "</text>\n";
    y += row;
  }
  return svg + "</svg></div>\n";
}

std::string FailureTable(const TLineReport& report) {
  std::string html = "<table>\n<tr><th>Station</th><th>Kind</th><th>Area</th><th>Chips</th></tr>\n";
  for (const TStationReport& s : report.Stations)
    for (const TFailureCount& f : s.Failures)
      html += "<tr>" + Cell(s.Station) + Cell(f.Kind) + Cell(f.Area) + Cell(std::to_string(f.Count)) + "</tr>\n";
  return html + "</table>\n";
}

}  // namespace

std::string ReportHtml(const TLineReport& report, const TReportPage& page) {
  const std::string source = HtmlText(page.Source);
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      // Nothing on the page may load or run anything, whatever a log holds.
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n"
      "<title>Production report: " +
      source + "</title>\n<style>\n" + kStyle + "</style>\n</head>\n<body>\n<h1>Production report</h1>\n<p>From " +
      source + (page.Since.empty() ? std::string() : ", chips since " + HtmlText(page.Since)) + ".</p>\n";
  if (report.Total.Chips == 0) {
    html += "<p>No chips in the log.</p>\n";
  } else {
    html += CountsTable(report);
    html += "<h2>Chips per hour</h2>\n" + HourChart(report);
    html += "<h2>Failures by kind</h2>\n";
    const std::vector<TFailureCount> kinds = FailuresByKind(report.Total.Failures);
    if (kinds.empty())
      html += "<p>No chip failed.</p>\n";
    else
      html += FailureChart(kinds) + FailureTable(report);
  }
  if (!page.Damaged.empty()) {
    html += "<h2>Lines left out</h2>\n<p>These lines of the log could not be read:</p>\n<ul>\n";
    for (const TDamagedLine& d : page.Damaged)
      html += "<li>line " + std::to_string(d.Line) + ": " + HtmlText(d.Reason) + "</li>\n";
    html += "</ul>\n";
  }
  return html + "</body>\n</html>\n";
}
