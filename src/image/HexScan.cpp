// The line checks of a HEX file, in the order that decides which reason a
// bad line gets.
#include "image/HexDigits.h"
#include "image/HexReader.h"

namespace {

constexpr size_t kShortest = 11;  // ":LLAAAATTCC" with no data
constexpr size_t kLongest = 43;   // 16 data bytes

int Fail(std::string& reason, const char* why, int line) {
  reason = why;
  return line;
}

}  // namespace

bool EndsHexScan(const std::string& line) { return line.size() <= kShortest || line.size() > kLongest; }

bool HexLinesHoldData(const TStringList& lines) {
  for (const std::string& line : lines) {
    if (EndsHexScan(line)) return false;
    const bool extendedAddress = line.size() == 15 && line[7] == '0' && line[8] == '4';
    if (!extendedAddress) return true;
  }
  return false;
}

bool HexLinesLackEnd(const TStringList& lines) {
  for (const std::string& line : lines)
    if (EndsHexScan(line)) return false;
  return HexLinesHoldData(lines);
}

int ScanHexLines(const TStringList& lines, std::string& reason) {
  int expected = 0;
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    const int i = static_cast<int>(n);
    if (line.size() < kShortest || line.size() > kLongest) return Fail(reason, "Invalid line length", i);
    // Any line of the end record's length ends the file, whatever it holds.
    if (line.size() == kShortest) {
      reason.clear();
      return -1;
    }
    if (i == 0) {
      std::string type = line.substr(7, 2);
      if (type != "00" && type != "04") return Fail(reason, "Invalid file type", 0);
    }
    if (line[0] != ':') return Fail(reason, "", i);
    std::string upper = line;
    for (size_t k = 1; k < upper.size(); ++k) {
      upper[k] = CheckASCII(upper[k]);
      if (upper[k] == '-') return Fail(reason, "Invalid character found in file", i);
    }
    const std::string_view fields = upper;
    const int count = VerifyHEX(fields.substr(1, 2));
    const int word = VerifyHEX(fields.substr(3, 4)) / 2;
    if (i == 0) expected = word;
    if (word < expected) {
      // Only records whose type starts with 0 or ends with 4 may go back.
      if (upper[7] != '0' && upper[8] != '4') return Fail(reason, "Invalid address found", i);
      expected = word;
    }
    expected += count / 2;
    if (static_cast<int>(line.size()) - 2 * count != static_cast<int>(kShortest))
      return Fail(reason, "Invalid line length", i);
    int sum = 0;
    for (size_t k = 1; k + 2 < fields.size(); k += 2) sum += VerifyHEX(fields.substr(k, 2));
    if ((256 - sum % 256) % 256 != VerifyHEX(fields.substr(fields.size() - 2)))
      return Fail(reason, "Invalid checksum", i);
  }
  return -1;
}
