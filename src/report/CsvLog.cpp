#include "report/CsvLog.h"

#include <charconv>
#include <cmath>
#include <map>
#include <string_view>

#include "base/FileUtils.h"
#include "base/TextFile.h"
#include "production/ProductionLog.h"
#include "report/IsoTime.h"

namespace {

// A log line is short; one longer than this is not one of ours.
constexpr size_t kLongestLine = 64 * 1024;

std::vector<std::string> WrittenColumns() {
  std::vector<std::string> columns;
  std::string header = LogHeader();
  while (!header.empty() && (header.back() == '\r' || header.back() == '\n')) header.pop_back();
  SplitCsvLine(header, columns);
  return columns;
}

// The writer puts a quote before a text that a spreadsheet would take for a
// formula; the record holds the text itself.
std::string Unguarded(std::string text) {
  if (text.size() >= 2 && text[0] == '\'' && std::string_view("=+-@").find(text[1]) != std::string_view::npos)
    text.erase(0, 1);
  return text;
}

// A field quoted in a reason: enough to find it, not the whole of a long one.
std::string Quoted(const std::string& text) {
  return "'" + (text.size() > 40 ? text.substr(0, 40) + "..." : text) + "'";
}

bool ParseSeconds(const std::string& text, double& seconds) {
  if (text.empty()) {
    seconds = 0;
    return true;
  }
  const auto result = std::from_chars(text.data(), text.data() + text.size(), seconds);
  return result.ec == std::errc() && result.ptr == text.data() + text.size() && std::isfinite(seconds) && seconds >= 0;
}

class TColumns {
 public:
  explicit TColumns(const std::vector<std::string>& names) {
    for (size_t i = 0; i < names.size(); ++i) FIndex.emplace(names[i], i);
    FCount = names.size();
  }
  bool Has(const std::string& name) const { return FIndex.count(name) > 0; }
  size_t Count() const { return FCount; }
  const std::string& Field(const std::vector<std::string>& fields, const std::string& name) const {
    static const std::string none;
    const auto it = FIndex.find(name);
    return it == FIndex.end() ? none : fields[it->second];
  }

 private:
  std::map<std::string, size_t> FIndex;
  size_t FCount = 0;
};

// Empty when the line made a record, otherwise why not.
std::string ParseRecord(const std::string& line, const TColumns& columns, TLogRecord& r) {
  std::vector<std::string> fields;
  if (line.size() >= kLongestLine) return "the line is too long";
  if (!SplitCsvLine(line, fields)) return "a quoted field is not closed";
  if (fields.size() != columns.Count())
    return std::to_string(fields.size()) + " fields where the header has " + std::to_string(columns.Count());
  const auto f = [&](const char* name) { return columns.Field(fields, name); };
  if (!ParseIsoTime(f("time"), r.Time)) return "the time is not a time: " + Quoted(f("time"));
  const std::string& result = f("result");
  if (result != "ok" && result != "failed") return "the result is neither ok nor failed: " + Quoted(result);
  r.Ok = result == "ok";
  if (!ParseSeconds(f("duration_s"), r.Seconds))
    return "the duration is not a number of seconds: " + Quoted(f("duration_s"));
  r.Station = Unguarded(f("station"));
  r.Port = Unguarded(f("port"));
  r.Board = Unguarded(f("board"));
  r.Chip = Unguarded(f("chip"));
  r.File = Unguarded(f("file"));
  r.Checksum = f("checksum");
  r.Crc32 = f("crc32");
  r.Serial = f("serial");
  r.Operation = Unguarded(f("operation"));
  r.FailureKind = r.Ok ? "" : f("failure_kind");
  r.FailureArea = r.Ok ? "" : Unguarded(f("failure_area"));
  r.FailureAddress = r.Ok ? "" : f("failure_address");
  r.ChipChecksum = f("chip_checksum");
  r.ChipCrc32 = f("chip_crc32");
  return {};
}

}  // namespace

bool SplitCsvLine(const std::string& line, std::vector<std::string>& fields) {
  fields.clear();
  std::string field;
  size_t i = 0;
  for (;;) {
    field.clear();
    if (i < line.size() && line[i] == '"') {
      ++i;
      for (;;) {
        if (i >= line.size()) return false;
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += line[i++];
      }
      if (i < line.size() && line[i] != ',') return false;
    } else {
      while (i < line.size() && line[i] != ',') {
        if (line[i] == '"') return false;
        field += line[i++];
      }
    }
    fields.push_back(field);
    if (i >= line.size()) return true;
    ++i;  // the comma
  }
}

TCsvLog ParseCsvLog(const std::vector<std::string>& lines) {
  static const std::vector<std::string> written = WrittenColumns();
  TCsvLog log;
  // The header names the columns; a log without one is taken as written by
  // this program.
  std::vector<std::string> names = written;
  size_t first = 0;
  std::vector<std::string> header;
  if (!lines.empty() && SplitCsvLine(lines[0], header) && !header.empty() && header[0] == "time") {
    names = header;
    first = 1;
  }
  const TColumns columns(names);
  if (!columns.Has("time") || !columns.Has("result")) {
    log.Damaged.push_back({1, "the header has no time or no result column"});
    return log;
  }
  for (size_t i = first; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    TLogRecord record;
    const std::string why = ParseRecord(lines[i], columns, record);
    if (why.empty())
      log.Records.push_back(std::move(record));
    else
      log.Damaged.push_back({static_cast<int>(i + 1), why});
  }
  return log;
}

bool ReadCsvLog(const std::string& path, TCsvLog& log, std::string& error) {
  // A pipe or a device would hold the read, or never end it.
  if (!FileExists(path)) {
    error = path + ": " + NotAFileReason(path);
    return false;
  }
  std::vector<std::string> lines;
  if (!ReadLines(
          path,
          [&lines](std::string& line) {
            lines.push_back(std::move(line));
            return true;
          },
          kLongestLine, &error))
    return false;
  log = ParseCsvLog(lines);
  return true;
}
