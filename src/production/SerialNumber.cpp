/*
 * Turns a serial number into cells of a chip's ROM or EEPROM image, and reads the texts that
 * describe a series and its form. PlaceSerial first has CheckSerialPlace judge the position, then
 * cuts the number into values and writes them over the image. SerialCellCount gives the length of
 * the range checked, and the values cut must match it in number. Nothing is kept between calls.
 */
#include "production/SerialNumber.h"

#include <vector>

#include "image/HexDigits.h"
#include "production/ImageChecksum.h"

namespace {

constexpr int kMaxWidth = 8;  // the number is kept in 64 bits

bool InRom(TSerialForm form) { return form != TSerialForm::Eeprom; }

std::string Address(int address) {
  return (address < 0 ? "-0x" : "0x") + MyIntToHex(address < 0 ? -address : address, 4);
}

// The number's bytes in the order they are placed.
std::vector<int> Bytes(uint64_t number, const TSerialPlace& place) {
  std::vector<int> bytes;
  for (int i = 0; i < place.Width; ++i) {
    // For 0x1234 in 2 bytes the shifts are 8 and 0, giving 0x12, 0x34; little-endian gives 0x34,
    // 0x12.
    const int shift = 8 * (place.LittleEndian ? i : place.Width - 1 - i);
    bytes.push_back(static_cast<int>((number >> shift) & 0xFF));
  }
  return bytes;
}

// The number cut into program words of the core's width, high bits first
// unless little-endian. Count words of bits each never shift by 64 or more
// for widths up to 8 bytes.
std::vector<int> Words(uint64_t number, const TSerialPlace& place, int bits, int count) {
  std::vector<int> words;
  for (int i = 0; i < count; ++i) {
    // With 14-bit words, 0xABCD in 2 bytes takes two words: 0x0002 then 0x2BCD, or the reverse
    // when little-endian.
    const int shift = bits * (place.LittleEndian ? i : count - 1 - i);
    words.push_back(static_cast<int>((number >> shift) & ((1u << bits) - 1)));
  }
  return words;
}

// RETLW k of the core: one instruction returns one byte of the number.
int RetlwOpcode(int bits) {
  if (bits == 12) return 0x800;
  if (bits == 14) return 0x3400;
  return 0x0C00;
}

// The result must hold exactly SerialCellCount values, since CheckSerialPlace has examined only
// that many cells.
std::vector<int> CellValues(uint64_t number, const TSerialPlace& place, const TChipRecord& chip) {
  const int bits = CoreWordBits(chip.Family());
  switch (place.Form) {
    case TSerialForm::Retlw: {
      std::vector<int> words = Bytes(number, place);
      // The opcodes have their low 8 bits clear, so OR puts the byte in as the operand.
      for (int& word : words) word |= RetlwOpcode(bits);
      return words;
    }
    case TSerialForm::Word:
      return Words(number, place, bits, SerialCellCount(place, chip));
    case TSerialForm::Eeprom:
      break;
  }
  return Bytes(number, place);
}

// The first cell from address on, of count, that the image holds and that is
// not blank; -1 for none.
template <typename Cells>
int FirstUsed(const Cells& cells, int address, int count, int blank) {
  // Cells beyond the end of the image count as blank, because PlaceCells will add them.
  for (int a = address; a < address + count && a < static_cast<int>(cells.size()); ++a)
    if (cells[a] != blank) return a;
  return -1;
}

// The values from address on; an image too short grows with blank cells.
template <typename Cells>
void PlaceCells(Cells& cells, int address, const std::vector<int>& values, int blank) {
  using TCell = typename Cells::value_type;
  // The address must not be negative here; CheckSerialPlace has refused that before.
  const size_t end = static_cast<size_t>(address) + values.size();
  if (cells.size() < end) cells.resize(end, static_cast<TCell>(blank));
  for (size_t i = 0; i < values.size(); ++i) cells[address + i] = static_cast<TCell>(values[i]);
}

}  // namespace

bool ParseNumber(const std::string& text, uint64_t& value) {
  // A bare "0x" is too short to count as hexadecimal and fails as decimal at the x.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const size_t first = hex ? 2 : 0;
  const uint64_t base = hex ? 16 : 10;
  if (text.size() <= first) return false;
  uint64_t result = 0;
  for (size_t i = first; i < text.size(); ++i) {
    const int digit = hex ? HexToDec(CheckASCII(text[i])) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (digit < 0) return false;
    // Tested before multiplying, as the product could wrap around unnoticed. In decimal,
    // 18446744073709551615 still passes, while a last digit of 6 lowers the limit to
    // 1844674407370955160 and is refused.
    if (result > (UINT64_MAX - static_cast<uint64_t>(digit)) / base) return false;
    result = result * base + static_cast<uint64_t>(digit);
  }
  value = result;
  return true;
}

bool ParseSerialSeries(const std::string& text, TSerialSeries& series, std::string& error) {
  const size_t colon = text.find(':');
  TSerialSeries parsed;
  // Without a colon, substr takes the whole text and Step keeps its default of 1. "5:" fails,
  // since an empty step is no number.
  if (!ParseNumber(text.substr(0, colon), parsed.Start) ||
      (colon != std::string::npos && !ParseNumber(text.substr(colon + 1), parsed.Step))) {
    error = "Invalid serial number \"" + text + "\": give START or START:STEP, in decimal or as 0x hex";
    return false;
  }
  if (parsed.Step == 0) {
    error = "The serial number step must be at least 1";
    return false;
  }
  series = parsed;
  return true;
}

bool ParseSerialForm(const std::string& text, TSerialForm& form, std::string& error) {
  for (TSerialForm f : {TSerialForm::Retlw, TSerialForm::Word, TSerialForm::Eeprom})
    if (text == SerialFormName(f)) {
      form = f;
      return true;
    }
  error = "Invalid serial number form \"" + text + "\": give retlw, word or eeprom";
  return false;
}

const char* SerialFormName(TSerialForm form) {
  switch (form) {
    case TSerialForm::Retlw:
      return "retlw";
    case TSerialForm::Word:
      return "word";
    case TSerialForm::Eeprom:
      break;
  }
  return "eeprom";
}

int DefaultSerialWidth(uint64_t start) {
  // 65535 gives 2 bytes and 65536 gives 3. Only the start is measured: a later number of the
  // series may outgrow this width, and PlaceSerial then refuses it.
  int width = 2;
  while (width < kMaxWidth && (start >> (8 * width)) != 0) ++width;
  return width;
}

int SerialCellCount(const TSerialPlace& place, const TChipRecord& chip) {
  if (place.Form != TSerialForm::Word) return place.Width;
  const int bits = CoreWordBits(chip.Family());
  // Rounded up so that no high bits are lost: 4 bytes in 14-bit words make (32 + 13) / 14 = 3
  // words.
  return (8 * place.Width + bits - 1) / bits;
}

std::string CheckSerialPlace(const TSerialPlace& place, const TChipRecord& chip, const TMemoryImage& image) {
  // Comes first because the cell count below is derived from the width.
  if (place.Width < 1 || place.Width > kMaxWidth)
    return "The serial number's width must be 1 to 8 bytes, not " + std::to_string(place.Width);
  if (image.FRomData.empty() && image.FEepromData.empty()) return "There is no data to put the serial number in";
  const bool rom = InRom(place.Form);
  if (!rom && chip.FEepromSize <= 0) return "The chip has no EEPROM for the serial number";

  const int count = SerialCellCount(place, chip);
  const int size = rom ? chip.FRomSize : chip.FEepromSize;
  const char* area = rom ? "ROM" : "EEPROM";
  const std::string cells = std::to_string(count) + (rom ? " word" : " byte") + (count == 1 ? "" : "s");
  // Subtracting the count from the size avoids overflow for a huge address; a number larger than
  // the memory makes the limit negative, so every address is refused.
  if (place.Address < 0 || place.Address > size - count)
    return "The serial number (" + cells + " from " + Address(place.Address) + ") does not fit in the " + area + " (" +
           Address(0) + " to " + Address(size - 1) + ")";
  // The calibration word is the chip's own: programming keeps it, so a
  // number there would never reach the chip.
  const int calibration = chip.FRomSize - 1;
  // Address + count is the cell after the number, so one ending just below the calibration word
  // passes. This stands before the Overwrite test and holds even when overwriting is allowed.
  if (rom && chip.FCalWord && place.Address + count > calibration)
    return "The serial number would overwrite the calibration word at " + Address(calibration);
  if (place.Overwrite) return {};

  const int used = rom ? FirstUsed(image.FRomData, place.Address, count, chip.FRomBlank)
                       : FirstUsed(image.FEepromData, place.Address, count, 255);
  if (used >= 0)
    return "The serial number would overwrite data of the file at " + std::string(area) + " " + Address(used);
  return {};
}

std::string PlaceSerial(const TSerialPlace& place, uint64_t number, const TChipRecord& chip, TMemoryImage& image) {
  std::string refusal = CheckSerialPlace(place, chip, image);
  if (!refusal.empty()) return refusal;
  // At 8 bytes the shift would be by 64, which is undefined, and any uint64_t fits anyway. With 2
  // bytes, 65536 is refused rather than cut to 0.
  if (place.Width < kMaxWidth && (number >> (8 * place.Width)) != 0)
    return "The serial number " + std::to_string(number) + " does not fit in " + std::to_string(place.Width) + " byte" +
           (place.Width == 1 ? "" : "s");

  const bool rom = InRom(place.Form);
  const std::vector<int> values = CellValues(number, place, chip);
  if (rom)
    PlaceCells(image.FRomData, place.Address, values, chip.FRomBlank);
  else
    PlaceCells(image.FEepromData, place.Address, values, 255);
  return {};
}
