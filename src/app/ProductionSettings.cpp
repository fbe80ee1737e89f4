/*
 * Production settings are stored as key=value lines, read over a set of defaults and written back
 * in full. The key names in the loader and the saver must match, since a key known to only one of
 * them is lost on the next round trip. The same settings also decide where the serial number file
 * lies.
 */
#include "app/ProductionSettings.h"

#include "base/FileUtils.h"
#include "base/TextFile.h"
#include "production/SerialState.h"

namespace {

constexpr size_t kMaxFileBytes = 64 * 1024;

std::string Flag(bool value) { return value ? "T" : "F"; }

}  // namespace

TProductionSettings LoadProductionSettings(const std::string& path) {
  TProductionSettings s;
  TStringList lines;
  if (!LoadLinesFromFile(path, lines, nullptr, kMaxFileBytes)) return s;
  for (const std::string& line : lines) {
    // Splitting at the first equals sign keeps later ones in the value: "db=x?a=b" gives the key
    // "db" and the value "x?a=b".
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
    std::string ignored;
    int number = 0;
    if (key == "serial") s.Serial = value == "T";
    if (key == "series") s.Series = value;
    if (key == "address") s.Address = value;
    if (key == "form") ParseSerialForm(value, s.Form, ignored);
    // A width that is not a number or lies outside 0 to 8 is passed over, so "width=9" leaves the
    // default 0.
    if (key == "width" && TryStrToInt(value, number) && number >= 0 && number <= 8) s.Width = number;
    if (key == "overwrite") s.Overwrite = value == "T";
    if (key == "burn-failed") s.BurnFailed = value == "T";
    if (key == "log") s.Log = value == "T";
    if (key == "log-file") s.LogFile = value;
    if (key == "db") s.DbUrl = value;
    if (key == "db-series") s.DbSeries = value;
    if (key == "station") s.Station = value;
  }
  return s;
}

bool SaveProductionSettings(const std::string& path, const TProductionSettings& s, std::string* error) {
  return SaveLinesToFile(path,
                         {"serial=" + Flag(s.Serial), "series=" + s.Series, "address=" + s.Address,
                          std::string("form=") + SerialFormName(s.Form), "width=" + std::to_string(s.Width),
                          "overwrite=" + Flag(s.Overwrite), "burn-failed=" + Flag(s.BurnFailed), "log=" + Flag(s.Log),
                          "log-file=" + s.LogFile, "db=" + s.DbUrl, "db-series=" + s.DbSeries, "station=" + s.Station},
                         error);
}

// A log name counts only while logging is on, so switching the log on or off can change which file
// the numbers come from.
std::string SerialNumberFile(const TProductionSettings& s, const std::string& dir) {
  if (!s.Log || s.LogFile.empty()) return IncludeTrailingPathDelimiter(dir) + "serial-numbers.txt";
  return SerialFileOfLog(s.LogFile);
}
