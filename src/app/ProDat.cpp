#include "app/ProDat.h"

#include "base/FileUtils.h"
#include "base/TextFile.h"

namespace {

int NumberOr(const std::string& text, int fallback) {
  int value = 0;
  return TryStrToInt(text, value) ? value : fallback;
}

const char* Bool(bool value) { return value ? "T" : "F"; }

// Sixteen short lines: anything much larger is not a settings file.
constexpr size_t kMaxBytes = 64 * 1024;

// A line of its own, or fallback when text would break the line structure
// (older versions read the file line by line, so no escape would help them).
std::string OneLine(const std::string& text, const char* fallback) {
  return text.find_first_of("\r\n") != std::string::npos ? fallback : text;
}

}  // namespace

bool LoadProDatLines(const std::string& path, TStringList& lines) {
  return FileExists(path) && LoadLinesFromFile(path, lines, nullptr, kMaxBytes);
}

TProDat ParseProDat(const TStringList& lines, const std::function<bool(const std::string&)>& isRecentFile) {
  TProDat s;
  const size_t n = lines.size();
  auto has = [&](size_t i) { return i < n; };
  if (has(0)) s.Port = NumberOr(lines[0], -1);
  if (has(1)) s.SavedCount = NumberOr(lines[1], -1);
  if (has(2)) s.SavedPosition = NumberOr(lines[2], -1);
  if (has(3)) s.SavedName = lines[3];
  if (has(4)) s.AutoUpdateFiles = lines[4] == "T";
  if (has(5)) s.BoardType = NumberOr(lines[5], 1);
  if (has(6)) s.PositivePolarity = lines[6] == "T";
  if (has(7)) s.IgnoreBlankCheck = lines[7] == "T";
  if (has(8)) {
    s.CalInsertStyle = NumberOr(lines[8], 1);
    // A negative style would act as "use the file's value" and overwrite
    // the chip's factory calibration.
    if (s.CalInsertStyle < 0 || s.CalInsertStyle > 2) s.CalInsertStyle = 1;
  }
  if (has(9)) s.EepromOverride = lines[9] == "T";
  if (has(10)) s.IcspMode = lines[10] == "T";
  if (has(11)) s.MplabPath = lines[11];
  // The recent entries are trusted only from a complete file.
  if (n >= 16) {
    for (size_t k = 0; k < 4; ++k) {
      const std::string& entry = lines[12 + k];
      if (UpperCase(entry).find(".HEX") != std::string::npos && isRecentFile(entry)) s.RecentFiles[k] = entry;
    }
  }
  return s;
}

TStringList FormatProDat(const TProDat& s) {
  TStringList lines;
  lines.push_back(std::to_string(s.Port));
  lines.push_back(std::to_string(s.SavedCount));
  lines.push_back(std::to_string(s.SavedPosition));
  lines.push_back(OneLine(s.SavedName, ""));
  lines.push_back(Bool(s.AutoUpdateFiles.value_or(true)));
  lines.push_back(std::to_string(s.BoardType));
  lines.push_back(Bool(s.PositivePolarity.value_or(true)));
  lines.push_back(Bool(s.IgnoreBlankCheck));
  lines.push_back(std::to_string(s.CalInsertStyle));
  lines.push_back(Bool(s.EepromOverride));
  lines.push_back(Bool(s.IcspMode));
  lines.push_back(OneLine(s.MplabPath, "none"));
  for (const std::string& entry : s.RecentFiles) lines.push_back(entry.empty() ? "?" : OneLine(entry, "?"));
  return lines;
}
