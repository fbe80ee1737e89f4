#include "image/CodeLines.h"

#include "image/HexDigits.h"

namespace {

char Printable(int value) { return value >= 32 && value <= 127 ? static_cast<char>(value) : '.'; }

// Appends one "AAAA: ff ff ... ff   cccccccc" line per whole group of eight.
template <typename Cells, typename Field>
void AddGroups(TStringList& lines, const Cells& cells, int addressStep, Field field) {
  std::string line = "0000: ";
  std::string column;
  int address = 0;
  int inGroup = 0;
  for (const int value : cells) {
    line += field(value);
    column += Printable(value % 256);
    if (++inGroup == 8) {
      lines.push_back(line + "   " + column);
      address += addressStep;
      line = MyIntToHex(address, 4) + ": ";
      column.clear();
      inGroup = 0;
    }
  }
}

}  // namespace

TStringList BuildCodeLines(const TRomWords& rom, const TEepromBytes& eeprom, bool threeDigitWords,
                           bool byteAddressedRom) {
  TStringList lines;
  lines.reserve(rom.size() / 8 + eeprom.size() / 8 + 3);
  if (!rom.empty()) {
    lines.push_back("ROM DATA");
    AddGroups(lines, rom, byteAddressedRom ? 16 : 8, [threeDigitWords](int v) {
      std::string field = MyIntToHex(v, 4) + " ";
      if (threeDigitWords) field[0] = ' ';
      return field;
    });
  }
  if (!eeprom.empty()) {
    lines.push_back("");
    lines.push_back("EEPROM DATA");
    AddGroups(lines, eeprom, 8, [](int v) { return "  " + MyIntToHex(v, 2) + " "; });
  }
  return lines;
}

TCodePicture BuildCodePicture(const TStringList& lines, int position) {
  TCodePicture picture;
  if (lines.empty()) return picture;
  picture.Gutter = true;
  for (int i = 0; i < kCodeViewRows; ++i) {
    size_t k = static_cast<size_t>(position + i);
    std::string text = position + i >= 0 && k < lines.size() ? lines[k] : std::string();
    if (text.size() < kCodeLineLength) text.resize(kCodeLineLength, ' ');
    const int y = 14 * i + 5;
    // The headings ("ROM DATA", "EEPROM DATA") have M or P third.
    if (text[2] == 'M' || text[2] == 'P') {
      picture.Texts.push_back({56, y, text, kCodeRed, kCodeWhite});
    } else {
      std::string address = " ";
      address.append(text, 0, 5);
      picture.Texts.push_back({0, y, address, kCodeBlack, kCodeSilver});
      picture.Texts.push_back({48, y, text.substr(5), kCodeBlack, kCodeWhite});
    }
  }
  return picture;
}
