#include "image/HexWriter.h"

#include "image/HexDigits.h"

namespace {

std::string Byte(int value) { return MyIntToHex(value & 0xFF, 2); }
std::string Word(int value) { return Byte(value) + Byte(value >> 8); }

// Collects records; a record that does not convert spoils the whole file.
class TRecords {
 public:
  explicit TRecords(TStringList& lines) : FLines(lines) { FLines.clear(); }
  void Add(const std::string& body) {
    std::string sum = CheckSum(body);
    if (sum.empty()) FOk = false;
    FLines.push_back(":" + body + sum);
  }
  void Fixed(const char* line) { FLines.push_back(line); }
  bool Ok() const { return FOk; }

 private:
  TStringList& FLines;
  bool FOk = true;
};

// Records of eight words from word 0 up to the program size; words past the
// image are written as the blank.
void AddRomRecords(TRecords& out, const THexImage& image, const std::string& blankWord) {
  for (int p = 0; p < image.RomProgramSize; p += 8) {
    std::string body = "10" + MyIntToHex(2 * p, 4) + "00";
    for (int k = p; k < p + 8; ++k) body += k < static_cast<int>(image.Rom.size()) ? Word(image.Rom[k]) : blankWord;
    out.Add(body);
  }
}

}  // namespace

std::string CheckSum(const std::string& record) {
  if (record.size() % 2 != 0) return {};
  int sum = 0;
  for (size_t i = 0; i < record.size(); i += 2) {
    int value = VerifyHEX(record.substr(i, 2));
    if (value < 0) return {};
    sum += value;
  }
  return MyIntToHex((256 - sum % 256) % 256, 2);
}

std::string ExtendedId(const std::string& idText) {
  return idText.size() >= 8 ? idText : std::string(8 - idText.size(), 'F') + idText;
}

bool BuildINHX8MLines(const THexImage& image, TStringList& lines) {
  TRecords out(lines);
  const bool twelveBit = image.Chip.Family() == TCoreFamily::Bit12;
  AddRomRecords(out, image, twelveBit ? "FF0F" : "FF3F");

  // Core type 12 keeps its ID after the ROM, where the reader looks for it.
  const bool idAfterRom = image.Chip.IdAfterRom || image.Chip.CoreType == 12;
  const bool hasId = !twelveBit || idAfterRom;
  const auto addEeprom = [&] {
    if (!hasId || image.Chip.EepromSize <= 0) return;
    const int eepromBase = image.Chip.IdAfterRom ? 2 * image.Chip.RomSize : 0x4200;
    for (int q = 0; q < image.EepromProgramSize; q += 8) {
      std::string body = "10" + MyIntToHex(eepromBase + 2 * q, 4) + "00";
      for (int k = q; k < q + 8; ++k)
        body += (k < static_cast<int>(image.Eeprom.size()) ? Byte(image.Eeprom[k]) : "FF") + "00";
      out.Add(body);
    }
  };
  // Records in ascending address order, as other HEX tools expect: the
  // EEPROM at 0x4200 comes after the ID and the configuration words.
  if (image.Chip.IdAfterRom) addEeprom();
  if (hasId) {
    std::string body = "08" + MyIntToHex(idAfterRom ? 2 * image.Chip.RomSize : 0x4000, 4) + "00";
    for (size_t k = 0; k < 4; ++k) body += std::string("0") + (k < image.IdText.size() ? image.IdText[k] : '?') + "00";
    out.Add(body);
  }

  out.Add((twelveBit ? "021FFE00" : "02400E00") + Word(image.Fuse[1]));
  if (image.Chip.FuseCount == 2) out.Add("02401000" + Word(image.Fuse[2]));
  if (!image.Chip.IdAfterRom) addEeprom();
  out.Fixed(":00000001FF");
  return out.Ok();
}

bool BuildINHX32Lines(const THexImage& image, TStringList& lines) {
  TRecords out(lines);
  out.Fixed(":020000040000FA");
  AddRomRecords(out, image, "FFFF");

  out.Fixed(":020000040020DA");
  std::string id = "08000000";
  for (size_t k = 0; k < 8; ++k) id += std::string("0") + (k < image.IdText.size() ? image.IdText[k] : '?');
  out.Add(id);

  // All seven words, so code and write protection survive a save.
  out.Fixed(":020000040030CA");
  std::string config = "0E000000";
  for (int k = 1; k <= 7; ++k) config += Word(image.Fuse[k]);
  out.Add(config);

  if (image.Chip.EepromSize > 0 && image.EepromProgramSize > 0) {
    out.Fixed(":0200000400F00A");
    // Sixteen bytes a record: one cell per byte, or per word (byte, 00).
    const int perRecord = image.Chip.EepromOverride ? 8 : 16;
    const int cellBytes = image.Chip.EepromOverride ? 2 : 1;
    for (int q = 0; q < image.EepromProgramSize; q += perRecord) {
      std::string body = "10" + MyIntToHex(q * cellBytes, 4) + "00";
      for (int k = q; k < q + perRecord; ++k) {
        body += k < static_cast<int>(image.Eeprom.size()) ? Byte(image.Eeprom[k]) : "FF";
        if (image.Chip.EepromOverride) body += "00";
      }
      out.Add(body);
    }
  }
  out.Fixed(":00000001FF");
  return out.Ok();
}
