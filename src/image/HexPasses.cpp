// The four extraction passes. Each walks the lines from the top to the end
// record, tracking the extended address, and takes what falls into its
// windows for the chip's core.
#include <algorithm>

#include "image/HexDigits.h"
#include "image/HexReader.h"

namespace {

constexpr size_t kEndRecordLength = 11;

int HexByte(std::string_view text, size_t pos) { return VerifyHEX(text.substr(pos, 2)); }

// A word written low byte first.
int HexWord(std::string_view text, size_t pos) { return HexByte(text, pos + 2) * 256 + HexByte(text, pos); }

struct TRecord {
  int Line = 0;
  int Address = 0;  // the record's 16-bit address field (bytes)
  int Segment = 0;  // from the last extended address record
  std::string_view Data;
};

enum class TNext { Record, EndPass };

// 16-bit cores keep ID and EEPROM in segments of their own; their program
// bytes past 16 KB sit where 14-bit files put those.
bool IsSixteenBit(const TChipGeometry& chip) { return chip.Family() == TCoreFamily::Bit16; }

// Core type 12 keeps its configuration word where 12-bit cores do.
bool TwelveBitConfig(const TChipGeometry& chip) { return chip.CoreType == 12 || chip.Family() == TCoreFamily::Bit12; }

bool IsExtendedAddress(std::string_view line) { return line.size() == 15 && line[7] == '0' && line[8] == '4'; }

// Segment, start address records carry nothing for us; only the first line
// cannot be one (the scan refuses that file).
bool CarriesNoData(std::string_view line) {
  std::string_view type = line.substr(7, 2);
  return type == "02" || type == "03" || type == "05";
}

// Calls onRecord for every data record; returns -1, or the index of a line
// too damaged to read.
template <typename OnRecord>
int WalkRecords(const TStringList& lines, bool extendedOnFirstLine, OnRecord onRecord) {
  int segment = 0;
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string_view line = lines[n];
    const int i = static_cast<int>(n);
    if (line.size() == kEndRecordLength) return -1;
    if (line.size() < kEndRecordLength) return i;
    const int count = VerifyHEX(line.substr(1, 2));
    const int address = VerifyHEX(line.substr(3, 4));
    if (count < 0 || address < 0 || line.size() != kEndRecordLength + 2 * static_cast<size_t>(count)) return i;
    if (IsExtendedAddress(line) && (i > 0 || extendedOnFirstLine)) {
      int upper = VerifyHEX(line.substr(9, 4));
      if (upper < 0) return i;
      segment = upper * 0x1000;
      continue;
    }
    if (i > 0 && CarriesNoData(line)) continue;
    std::string_view data = line.substr(9, 2 * count);
    for (char c : data)
      if (CheckASCII(c) == '-') return i;
    if (onRecord(TRecord{i, address, segment, data}) == TNext::EndPass) return -1;
  }
  return -1;
}

// Places bytes of a record that starts at an odd byte address by their
// address into 16-bit words: word = base + byte address / 2, the even byte
// low. store(word index, new value of the word from old) returns false to end.
template <typename Store>
bool PlaceBytes(const TRecord& r, int wordBase, Store store) {
  for (size_t pos = 0; pos + 2 <= r.Data.size(); pos += 2) {
    int byteAddress = r.Address + static_cast<int>(pos / 2);
    int value = HexByte(r.Data, pos);
    bool high = byteAddress % 2 == 1;
    if (!store(wordBase + byteAddress / 2,
               [&](int old) { return high ? (old & 0x00FF) | (value << 8) : (old & 0xFF00) | value; }))
      return false;
  }
  return true;
}

// Words of an even-aligned record; a lone last byte gets FF as its high byte.
int WordAt(std::string_view data, size_t pos) {
  return data.size() - pos == 2 ? 0xFF00 + HexByte(data, pos) : HexWord(data, pos);
}

}  // namespace

THexStage BlankStage(const TChipGeometry& chip) {
  THexStage stage;
  stage.Rom.assign(static_cast<size_t>(chip.RomSize), chip.RomBlank);
  stage.Eeprom.assign(static_cast<size_t>(chip.EepromSize), 255);
  stage.IdText = "FFFFFFFF";
  for (int k = 1; k <= 7; ++k) stage.Fuse[k] = chip.FuseBlank[k];
  return stage;
}

int NewExtractROMData(const TStringList& lines, const TChipGeometry& chip, THexStage& stage) {
  return WalkRecords(lines, true, [&](const TRecord& r) {
    const int base = r.Segment & 0xFF0000;
    int word = base + r.Address / 2;
    // A record beyond the ROM (configuration, ID or EEPROM words) is passed
    // over, not the end: merged and hand-ordered files have ROM records after
    // it, and dropping those would program a chip without them.
    if (word >= chip.RomSize) return TNext::Record;
    if (r.Address % 2 == 1) {
      PlaceBytes(r, base, [&](int w, auto value) {
        if (w >= chip.RomSize) return false;
        stage.Rom[w] = value(stage.Rom[w]);
        return true;
      });
      return TNext::Record;
    }
    for (size_t pos = 0; pos < r.Data.size() && word < chip.RomSize; pos += 4) stage.Rom[word++] = WordAt(r.Data, pos);
    return TNext::Record;
  });
}

int NewExtractEEPROMData(const TStringList& lines, const TChipGeometry& chip, THexStage& stage) {
  if (!chip.FlashChip || chip.EepromSize <= 0) return -1;
  const bool sixteenBit = IsSixteenBit(chip);
  return WalkRecords(lines, false, [&](const TRecord& r) {
    const int d = r.Segment + r.Address;
    int cell;
    size_t digits;
    if (!sixteenBit && d >= 0x4200 && d < 0x4200 + 2 * chip.EepromSize) {
      cell = d / 2 - 0x2100;
      digits = 4;
    } else if (d >= 0xF0000 && d < 0xF0000 + (chip.EepromOverride ? 2 : 1) * chip.EepromSize) {
      cell = chip.EepromOverride ? (d - 0xF0000) / 2 : d - 0xF0000;
      digits = chip.EepromOverride ? 4 : 2;
    } else {
      return TNext::Record;
    }
    for (size_t pos = 0; pos + 2 <= r.Data.size(); pos += digits) {
      if (cell > chip.EepromSize - 1) return TNext::EndPass;
      stage.Eeprom[cell++] = HexByte(r.Data, pos);
    }
    return TNext::Record;
  });
}

int NewExtractIDData(const TStringList& lines, const TChipGeometry& chip, THexStage& stage) {
  stage.IdText = "FFFFFFFF";
  const int last = IsSixteenBit(chip) ? 8 : 4;
  const int afterRom = 2 * chip.RomSize;
  const bool sixteenBit = IsSixteenBit(chip);
  return WalkRecords(lines, false, [&](const TRecord& r) {
    const int d = r.Segment + r.Address;
    int position;
    size_t digits;
    if (chip.CoreType == 12 || chip.IdAfterRom) {
      if (d < afterRom || d >= afterRom + 4) return TNext::Record;
      position = d - afterRom + 1;
      digits = 4;
    } else if (!sixteenBit && d >= 0x4000 && d < 0x4004) {
      position = d / 2 - 0x1FFF;
      digits = 4;
    } else if (d >= 0x20000 && d < 0x20008) {
      position = d - 0x1FFFF;
      digits = 2;
    } else {
      return TNext::Record;
    }
    // Each location gives one digit: the low digit of its first byte, as written.
    for (size_t pos = 0; pos + 2 <= r.Data.size(); pos += digits) {
      if (position > last) return TNext::EndPass;
      stage.IdText[position - 1] = r.Data[pos + 1];
      ++position;
    }
    return TNext::Record;
  });
}

int NewExtractFuseData(const TStringList& lines, const TChipGeometry& chip, THexStage& stage) {
  for (int k = 1; k <= 7; ++k) stage.Fuse[k] = chip.FuseBlank[k];
  int first;
  if (TwelveBitConfig(chip))
    first = 0xFFF;
  else if (IsSixteenBit(chip))
    first = 0x30000;
  else
    first = 0x2007;
  return WalkRecords(lines, true, [&](const TRecord& r) {
    const int base = r.Segment & 0xFF0000;
    const int word = base + r.Address / 2;
    if (word < first || word > first + chip.FuseCount - 1) return TNext::Record;
    if (r.Address % 2 == 1) {
      // gpasm's CONFIG directive starts 16-bit configuration records at odd
      // addresses; place each byte in the half of its word.
      bool more = PlaceBytes(r, base, [&](int w, auto value) {
        int k = w - first + 1;
        if (k > 7) return false;
        stage.Fuse[k] = value(stage.Fuse[k]) & chip.FuseBlank[k];
        return true;
      });
      return more ? TNext::Record : TNext::EndPass;
    }
    int k = word - first;
    for (size_t pos = 0; pos < r.Data.size(); pos += 4) {
      stage.Fuse[k + 1] = chip.FuseBlank[k + 1] & WordAt(r.Data, pos);
      if (++k == 7) return TNext::EndPass;
    }
    return TNext::Record;
  });
}

namespace {

// A family's configuration record and its program words' width. 12- and
// 14-bit files keep configuration words in the first 64 KB, as byte
// addresses; 16-bit files in a segment of their own.
struct TFamily {
  int ConfigByte;  // -1: the 16-bit configuration segment
  int Width;
};
enum { kTwelveBit, kFourteenBit, kSixteenBit };
constexpr TFamily kFamilies[] = {{0x1FFE, 0xFFF}, {0x400E, 0x3FFF}, {-1, 0xFFFF}};

int FamilyOf(const TChipGeometry& chip) {
  if (IsSixteenBit(chip)) return kSixteenBit;
  // As the configuration pass places the words.
  return TwelveBitConfig(chip) ? kTwelveBit : kFourteenBit;
}

}  // namespace

bool HexLinesForOtherCore(const TStringList& lines, const TChipGeometry& chip) {
  bool config[3] = {};
  int widest = 0;
  WalkRecords(lines, true, [&](const TRecord& r) {
    if ((r.Segment & 0xFF0000) == 0x30000) config[kSixteenBit] = true;
    if (r.Segment != 0) return TNext::Record;
    const int bytes = static_cast<int>(r.Data.size() / 2);
    for (int f : {kTwelveBit, kFourteenBit})
      if (r.Address <= kFamilies[f].ConfigByte + 1 && kFamilies[f].ConfigByte < r.Address + bytes) config[f] = true;
    for (size_t pos = 0; pos + 4 <= r.Data.size(); pos += 4) widest = std::max(widest, HexWord(r.Data, pos));
    return TNext::Record;
  });
  // A family's configuration record counts in a file whose words it can hold.
  bool made[3];
  for (int f : {kTwelveBit, kFourteenBit, kSixteenBit}) made[f] = config[f] && widest <= kFamilies[f].Width;
  const int own = FamilyOf(chip);
  if (widest > kFamilies[own].Width) return true;
  return !made[own] && (made[kTwelveBit] || made[kFourteenBit] || made[kSixteenBit]);
}
