#include "chipdb/SyntaxCheck.h"

#include <algorithm>
#include <array>

#include "base/FileUtils.h"
#include "chipdb/ChipText.h"
#include "chipdb/ListLine.h"
#include "image/HexDigits.h"

namespace {
const std::array<const char*, kHeaderLines> kKeys{
    "CHIPNAME=",     "INCLUDE=",      "SOCKETIMAGE=", "ERASEMODE=", "FLASHCHIP=", "POWERSEQUENCE=",
    "PROGRAMDELAY=", "PROGRAMTRIES=", "OVERPROGRAM=", "CORETYPE=",  "ROMSIZE=",   "EEPROMSIZE=",
    "FUSEBLANK=",    "CPWARN=",       "CALWORD=",     "BANDGAP=",   "ICSPONLY=",  "CHIPID="};

bool OneOf(const std::string& value, std::initializer_list<const char*> names) {
  return std::any_of(names.begin(), names.end(), [&](const char* name) { return value == name; });
}

bool IsYesNo(const std::string& value) { return value == "Y" || value == "N"; }

// Number of 4-digit hex groups, or 0 when the text is not 1, 2 or 7 of them.
int FuseGroups(const std::string& value) {
  if (value.size() % 4 != 0) return 0;
  int groups = static_cast<int>(value.size() / 4);
  for (int g = 0; g < groups; ++g)
    if (VerifyHEX(value.substr(4 * g, 4)) < 0) return 0;
  return groups == 1 || groups == 2 || groups == 7 ? groups : 0;
}

bool IsValidHeaderValue(int slot, const std::string& value, int& fuseCount) {
  int number = 0;
  switch (slot) {
    case 0:
      return true;
    case 1:
    case 4:
    case 13:
    case 14:
    case 15:
    case 16:
      return IsYesNo(value);
    case 2:
      return OneOf(value, {"0PIN", "8PIN", "18PIN", "28NPIN", "28WPIN", "40PIN", "14PIN"});
    case 3:
      return TryStrToInt(value, number) && number >= 0 && number <= 7;
    case 5:
      return OneOf(value, {"VCC", "VCCVPP1", "VCCVPP2", "VCCFASTVPP1", "VCCFASTVPP2", "VPP1VCC", "VPP2VCC",
                           "VPP1FASTVCC", "VPP2FASTVCC"});
    case 6:
    case 7:
    case 8:
      return TryStrToInt(value, number) && number != -1;
    case 9:
      return OneOf(value, {"BIT16_C", "BIT16_A", "BIT16_B", "BIT12_A", "BIT12_B", "BIT14_A", "BIT14_B", "BIT14_C",
                           "BIT14_D", "BIT14_E", "BIT14_F", "BIT14_G", "BIT14_H"});
    case 10:
      number = VerifyHEX(value);
      return number >= 0 && number % 0x100 == 0 && number <= 0x8000;
    case 11:
      if (value.size() < 2 || VerifyHEX(value.substr(0, 2)) < 0) return false;
      number = VerifyHEX(value.substr(2));
      return number >= 0 && number <= 0x10000;
    case 12:
      fuseCount = FuseGroups(value);
      return fuseCount != 0;
    default:  // 17
      return VerifyHEX(value) >= 0;
  }
}
}  // namespace

std::string NormaliseHeaderLine(const std::string& line) { return UpperCase(TrimSpaces(line)); }

int SyntaxCheckChipList(TStringList& lines, std::string& checkName) {
  const int count = static_cast<int>(lines.size());
  int slot = 0;
  int nextList = 1;
  int fuseCount = 0;
  for (int i = 0; i < count; ++i) {
    std::string& line = lines[i];
    if (slot < kHeaderLines) {
      line = NormaliseHeaderLine(line);
      const std::string key = kKeys[slot];
      if (line.rfind(key, 0) != 0) return i;
      std::string value = line.substr(key.size());
      if (value.empty() || !IsValidHeaderValue(slot, value, fuseCount)) return i;
      if (slot == 0) checkName = value;
      ++slot;
      continue;
    }
    TListLine list;
    switch (ParseListLine(line, fuseCount, list)) {
      case TListParse::NotList:  // the separator: a new record follows
        slot = 0;
        nextList = 1;
        fuseCount = 0;
        break;
      case TListParse::Bad:
        return i;
      case TListParse::Ok:
        if (list.Number < 1 || list.Number > kMaxListLines || list.Number != nextList) return i;
        ++nextList;
        break;
    }
  }
  // A record cut short inside its header would make the reader run past the
  // end: report the first missing line.
  if (slot > 0 && slot < kHeaderLines) return count;
  return -1;
}
