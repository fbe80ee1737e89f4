#include "report/LineReport.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

std::time_t HourOf(std::time_t t) {
  std::time_t h = t / 3600;
  if (t % 3600 < 0) --h;
  return h * 3600;
}

// Counts one station's records (or all of them, for the total).
class TTally {
 public:
  void Add(const TLogRecord& r) {
    if (FReport.Chips == 0 || r.Time < FReport.First) FReport.First = r.Time;
    if (FReport.Chips == 0 || r.Time > FReport.Last) FReport.Last = r.Time;
    // The first chip's start: the window the rate is measured over.
    const double start = static_cast<double>(r.Time) - r.Seconds;
    if (FReport.Chips == 0 || start < FStart) FStart = start;
    ++FReport.Chips;
    ++(r.Ok ? FReport.Ok : FReport.Failed);
    if (!r.Serial.empty()) ++FReport.NumbersUsed;
    if (!r.Ok) ++FFailures[{r.FailureKind.empty() ? "unknown" : r.FailureKind, r.FailureArea}];
    ++FHours[HourOf(r.Time)];
  }

  TStationReport Done(const std::string& station) {
    FReport.Station = station;
    for (const auto& [what, count] : FFailures) FReport.Failures.push_back({what.first, what.second, count});
    for (const auto& [hour, chips] : FHours) FReport.PerHour.push_back({hour, chips});
    const double seconds = static_cast<double>(FReport.Last) - FStart;
    if (FReport.Chips > 0 && seconds >= 1)
      FReport.ChipsPerHour = std::round(FReport.Chips * 3600.0 / seconds * 10) / 10;
    return FReport;
  }

 private:
  TStationReport FReport;
  double FStart = 0;
  std::map<std::pair<std::string, std::string>, int> FFailures;
  std::map<std::time_t, int> FHours;
};

}  // namespace

std::string StationOf(const TLogRecord& record) { return record.Station.empty() ? record.Port : record.Station; }

TLineReport MakeLineReport(const std::vector<TLogRecord>& records, std::optional<std::time_t> since) {
  std::map<std::string, TTally> stations;
  TTally total;
  for (const TLogRecord& r : records) {
    if (since && r.Time < *since) continue;
    stations[StationOf(r)].Add(r);
    total.Add(r);
  }
  TLineReport report;
  for (auto& [name, tally] : stations) report.Stations.push_back(tally.Done(name));
  report.Total = total.Done("");
  return report;
}

std::vector<TFailureCount> FailuresByKind(const std::vector<TFailureCount>& failures) {
  std::map<std::string, int> kinds;
  for (const TFailureCount& f : failures) kinds[f.Kind] += f.Count;
  std::vector<TFailureCount> list;
  for (const auto& [kind, count] : kinds) list.push_back({kind, "", count});
  return list;
}
