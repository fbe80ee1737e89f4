/*
 * Options are kept as a known key followed by T or F. Loading starts from the defaults and changes
 * only what a recognised line sets, the last one winning; anything but an exact "T" reads as
 * false.
 */
#include "app/OptionSettings.h"

#include "base/TextFile.h"

namespace {

constexpr size_t kMaxFileBytes = 64 * 1024;
const std::string kVerifyAll = "verify-all=";

}  // namespace

TOptionSettings LoadOptionSettings(const std::string& path) {
  TOptionSettings s;
  TStringList lines;
  if (!LoadLinesFromFile(path, lines, nullptr, kMaxFileBytes)) return s;
  for (const std::string& line : lines)
    if (line.rfind(kVerifyAll, 0) == 0) s.VerifyAll = line.substr(kVerifyAll.size()) == "T";
  return s;
}

bool SaveOptionSettings(const std::string& path, const TOptionSettings& s) {
  return SaveLinesToFile(path, {kVerifyAll + (s.VerifyAll ? "T" : "F")});
}
