#include "report/ReportJson.h"

#include "production/ProductionLog.h"

namespace {

nlohmann::json StationJson(const TStationReport& s, bool named) {
  nlohmann::json j = nlohmann::json::object();
  if (named) j["station"] = s.Station;
  j["chips"] = s.Chips;
  j["ok"] = s.Ok;
  j["failed"] = s.Failed;
  j["numbers_used"] = s.NumbersUsed;
  j["first"] = s.Chips ? nlohmann::json(IsoLocalTime(s.First)) : nlohmann::json();
  j["last"] = s.Chips ? nlohmann::json(IsoLocalTime(s.Last)) : nlohmann::json();
  j["chips_per_hour"] = s.ChipsPerHour ? nlohmann::json(*s.ChipsPerHour) : nlohmann::json();
  nlohmann::json failures = nlohmann::json::array();
  for (const TFailureCount& f : s.Failures)
    failures.push_back(
        {{"kind", f.Kind}, {"area", f.Area.empty() ? nlohmann::json() : nlohmann::json(f.Area)}, {"count", f.Count}});
  j["failures"] = failures;
  nlohmann::json hours = nlohmann::json::array();
  for (const THourCount& h : s.PerHour) hours.push_back({{"hour", IsoLocalTime(h.Hour)}, {"chips", h.Chips}});
  j["per_hour"] = hours;
  return j;
}

}  // namespace

nlohmann::json ReportJson(const TLineReport& report) {
  nlohmann::json stations = nlohmann::json::array();
  for (const TStationReport& s : report.Stations) stations.push_back(StationJson(s, true));
  return {{"stations", stations}, {"total", StationJson(report.Total, false)}};
}
