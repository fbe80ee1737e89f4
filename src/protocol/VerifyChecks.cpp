#include "protocol/VerifyChecks.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "image/HexDigits.h"

namespace {

// The pairs of name and block word compared, in order.
std::vector<std::pair<std::string, int>> FusePairs(int romBlank, int fuseCount) {
  switch (CoreFamilyOf(romBlank)) {
    case TCoreFamily::Bit12:
      return {{"FFF", 1}};
    case TCoreFamily::Bit14:
      if (fuseCount == 2) return {{"2007", 1}, {"2008", 2}};
      return {{"2007", 1}};
    case TCoreFamily::Bit16:
      return {{"300000", 1}, {"300002", 2}, {"300004", 3}, {"300006", 4}, {"300008", 5}, {"30000A", 6}, {"30000C", 7}};
    case TCoreFamily::None:
      break;
  }
  return {};
}

size_t ReadReplySize(int cells, int bytesPerCell) {
  const size_t bytes = static_cast<size_t>(std::max(cells, 0)) * static_cast<size_t>(bytesPerCell);
  return std::max(kReadBlockSize, (bytes + kReadBlockSize - 1) / kReadBlockSize * kReadBlockSize);
}

}  // namespace

size_t ReadBytesToCome(int cells, int bytesPerCell, size_t arrived) {
  const size_t total = ReadReplySize(cells, bytesPerCell);
  return arrived < total ? total - arrived : 0;
}

std::string IdErrorMessage(const std::string& idText, std::string_view block) {
  const size_t digits = idText.size();
  bool differs = false;
  for (size_t i = 1; i <= digits && !differs; ++i)
    differs = HexToDec(idText[i - 1]) != IdLocation(block, static_cast<int>(i));
  if (!differs) return {};
  std::string read;
  for (size_t i = 1; i <= digits; ++i) read += ToHex(IdLocation(block, static_cast<int>(i)));
  return "ID error\r\rGood " + idText + "\r" + "Bad " + read;
}

TFuseDifference FuseDifference(int romBlank, int fuseCount, std::string_view block, const TFuseWords& fuse) {
  for (const auto& [name, n] : FusePairs(romBlank, fuseCount)) {
    const int read = ConfigBlockWord(block, n);
    if (read != fuse[n])
      return {"Fuse error 0x" + name + "\r" + "\r" + "Good 0x" + Hex4(fuse[n]) + "\r" + "Bad 0x" + Hex4(read),
              std::stoi(name, nullptr, 16), fuse[n], read};
  }
  return {};
}

std::string FuseErrorMessage(int romBlank, int fuseCount, std::string_view block, const TFuseWords& fuse) {
  return FuseDifference(romBlank, fuseCount, block, fuse).Message;
}
