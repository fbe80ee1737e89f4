#include "chipdb/ChipRecord.h"

#include <algorithm>

#include "base/FileUtils.h"
#include "chipdb/ChipText.h"
#include "chipdb/SyntaxCheck.h"
#include "image/HexDigits.h"

namespace {
const std::string kChipName = "CHIPNAME=";

bool IsChipNameLine(const std::string& line) { return UpperCase(line).rfind(kChipName, 0) == 0; }

std::string LineAt(const TStringList& lines, size_t i) { return i < lines.size() ? lines[i] : std::string(); }

// The text after the key of a normalised header line.
std::string HeaderValue(const TStringList& lines, size_t i) {
  std::string line = LineAt(lines, i);
  size_t eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

bool YesValue(const std::string& value) { return value.empty() || value.back() != 'N'; }

int DecimalValue(const std::string& value) {
  int n = 0;
  return TryStrToInt(value, n) ? n : 0;
}

int SocketCode(const std::string& value) {
  static const std::pair<const char*, int> kCodes[] = {{"0PIN", 0},   {"8PIN", 1},  {"18PIN", 2}, {"28NPIN", 3},
                                                       {"28WPIN", 4}, {"40PIN", 5}, {"14PIN", 8}};
  for (const auto& [name, code] : kCodes)
    if (value == name) return code;
  return 0;
}

int PowerSequenceCode(const std::string& value) {
  static const std::pair<const char*, int> kCodes[] = {{"VCC", 0},         {"VCCVPP1", 1},     {"VCCVPP2", 2},
                                                       {"VCCFASTVPP1", 1}, {"VCCFASTVPP2", 2}, {"VPP1VCC", 3},
                                                       {"VPP2VCC", 4},     {"VPP1FASTVCC", 3}, {"VPP2FASTVCC", 4}};
  for (const auto& [name, code] : kCodes)
    if (value == name) return code;
  return -1;
}
}  // namespace

int CoreTypeCode(const std::string& name) {
  static const char* const kNames[] = {"BIT16_C", "BIT16_A", "BIT16_B", "BIT14_G", "BIT12_A", "BIT14_A", "BIT14_B",
                                       "BIT14_C", "BIT14_D", "BIT14_E", "BIT14_F", "BIT12_B", "BIT14_H"};
  for (int code = 0; code < 13; ++code)
    if (name == kNames[code]) return code;
  return -1;
}

int RomBlankForCore(int coreType) {
  if (coreType <= 2) return 0xFFFF;
  if (coreType == 4 || coreType == 11 || coreType == 12) return 0xFFF;
  return 0x3FFF;
}

void RemoveUnwantedRecords(TStringList& lines, int boardType) {
  const bool flashOnly = boardType == 0 || boardType == 5;
  size_t i = 0;
  while (i < lines.size()) {
    const std::string& line = lines[i];
    if (line.rfind(kChipName, 0) != 0) {
      ++i;
      continue;
    }
    bool goes = LineAt(lines, i + 1) == "INCLUDE=N";
    if (!goes && flashOnly) goes = LineAt(lines, i + 4) == "FLASHCHIP=N" || line.find("16C") == kChipName.size();
    if (!goes) {
      ++i;
      continue;
    }
    size_t end = i + 1;
    while (end < lines.size() && lines[end].rfind(kChipName, 0) != 0) ++end;
    lines.erase(lines.begin() + static_cast<long>(i), lines.begin() + static_cast<long>(end));
  }
}

TStringList OfferedChipNames(const TStringList& lines) {
  TStringList names;
  for (size_t i = 0; i < lines.size(); ++i)
    if (IsChipNameLine(lines[i]) && UpperCase(LineAt(lines, i + 1)) == "INCLUDE=Y")
      names.push_back(lines[i].substr(kChipName.size(), 8));
  return names;
}

int FindRecordLine(const TStringList& lines, int index) {
  if (index < 0) return -1;
  int seen = 0;
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind(kChipName, 0) == 0 && seen++ == index) return static_cast<int>(i);
  return -1;
}

TChipGeometry TChipRecord::Geometry(bool eepromOverride) const {
  TChipGeometry g;
  g.RomSize = std::max(FRomSize, 0);
  g.EepromSize = std::max(FEepromSize, 0);
  g.RomBlank = FRomBlank;
  g.CoreType = FCoreType;
  g.FuseCount = FFuseCount;
  g.FuseBlank = FFuseBlank;
  g.FlashChip = FFlashChip;
  g.IdAfterRom = FIdAfterRom;
  g.EepromOverride = eepromOverride;
  return g;
}

TChipRecord ReadChipRecord(const TStringList& lines, int r) {
  TChipRecord c;
  const size_t at = static_cast<size_t>(r);
  c.FSocketImage = SocketCode(HeaderValue(lines, at + 2));
  c.FEraseMode = DecimalValue(HeaderValue(lines, at + 3));
  c.FFlashChip = YesValue(HeaderValue(lines, at + 4));
  std::string power = HeaderValue(lines, at + 5);
  c.FPowerSequence = PowerSequenceCode(power);
  c.FFastPower = power.find("FAST") != std::string::npos;
  c.FProgramDelay = DecimalValue(HeaderValue(lines, at + 6));
  c.FProgramTries = DecimalValue(HeaderValue(lines, at + 7));
  c.FOverProgram = DecimalValue(HeaderValue(lines, at + 8));
  c.FCoreType = CoreTypeCode(HeaderValue(lines, at + 9));
  c.FRomSize = VerifyHEX(HeaderValue(lines, at + 10));
  std::string eeprom = HeaderValue(lines, at + 11);
  c.FEepromSize = VerifyHEX(eeprom.size() > 2 ? eeprom.substr(2) : std::string());

  c.FFuseBlank.fill(0xFFFF);
  std::string blank = HeaderValue(lines, at + 12);
  for (size_t pos = 0; pos < blank.size(); pos += 4) {
    ++c.FFuseCount;
    if (c.FFuseCount <= 7) c.FFuseBlank[c.FFuseCount] = VerifyHEX(blank.substr(pos, 4));
  }
  c.FCpWarn = YesValue(HeaderValue(lines, at + 13));
  c.FCalWord = YesValue(HeaderValue(lines, at + 14));
  c.FBandGap = YesValue(HeaderValue(lines, at + 15));
  c.FIcspOnly = YesValue(HeaderValue(lines, at + 16));
  c.FChipId = VerifyHEX(HeaderValue(lines, at + 17));

  for (size_t i = at + kHeaderLines; i < lines.size(); ++i) {
    TListLine list;
    if (ParseListLine(lines[i], c.FFuseCount, list) != TListParse::Ok) break;
    c.Lists.push_back(list);
  }
  return c;
}
