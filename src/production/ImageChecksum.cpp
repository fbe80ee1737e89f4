/*
 * Computes a 16-bit sum and a CRC-32 over the image as the chip would hold it, and formats both as
 * hex. ImageChecksum walks ROM, EEPROM, ID and configuration words in that order, adding to the
 * sum and collecting bytes that zlib then takes in one call. EEPROM and ID enter only the CRC.
 * Changing the byte order or the filling would change the CRCs, so they would no longer match
 * those logged before.
 */
#include "production/ImageChecksum.h"

#include <zlib.h>

#include <vector>

#include "image/HexDigits.h"

namespace {

// The value of the cell at index, or blank past the end of the list.
template <typename Cells>
int CellOr(const Cells& cells, int index, int blank) {
  return index < static_cast<int>(cells.size()) ? cells[index] : blank;
}

void AddWord(std::vector<unsigned char>& bytes, int word) {
  bytes.push_back(static_cast<unsigned char>(word & 0xFF));
  bytes.push_back(static_cast<unsigned char>((word >> 8) & 0xFF));
}

// Keeps the lowest `digits` hex digits and pads with zeros: 0x1A in 4 digits gives "001A".
std::string HexText(uint32_t value, int digits) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text(digits, '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) text[i] = kDigits[value & 0xF];
  return text;
}

}  // namespace

int CoreWordBits(TCoreFamily family) {
  if (family == TCoreFamily::Bit12) return 12;
  if (family == TCoreFamily::Bit16) return 16;
  return 14;
}

std::optional<TImageChecksum> ImageChecksum(const TMemoryImage& image, const std::string& idText,
                                            const TConfigWords& config, const TChipGeometry& chip) {
  if (image.FRomData.empty() && image.FEepromData.empty()) return std::nullopt;
  // For a 14-bit core this is 0x3FFF.
  const int mask = (1 << CoreWordBits(chip.Family())) - 1;
  uint32_t sum = 0;
  std::vector<unsigned char> bytes;
  bytes.reserve(2 * chip.RomSize + chip.EepromSize + 8 + 2 * 7);

  for (int a = 0; a < chip.RomSize; ++a) {
    // The chip's size rules: missing cells read as erased, and cells beyond it are ignored.
    const int word = CellOr(image.FRomData, a, chip.RomBlank);
    sum += word & mask;
    AddWord(bytes, word & mask);
  }
  for (int a = 0; a < chip.EepromSize; ++a) {
    const int value = CellOr(image.FEepromData, a, 255);
    bytes.push_back(static_cast<unsigned char>(value & 0xFF));
  }
  const size_t idDigits = chip.Family() == TCoreFamily::Bit16 ? 8 : 4;
  // On a 4-digit chip "12A" becomes "F12A"; of a longer text only the first digits are used.
  const std::string id = idText.size() >= idDigits ? idText : std::string(idDigits - idText.size(), 'F') + idText;
  for (size_t k = 0; k < idDigits; ++k) {
    const int digit = HexToDec(id[k]);
    if (digit < 0) return std::nullopt;
    bytes.push_back(static_cast<unsigned char>(digit));
  }
  // FFuse is read from index 1, and at most seven words count. The sum masks each to the core's
  // width while the CRC takes all 16 bits: 0xFFFF on a 14-bit core adds 0x3FFF to the sum but
  // gives the bytes FF FF.
  for (int k = 1; k <= chip.FuseCount && k <= 7; ++k) {
    sum += config.FFuse[k] & mask;
    AddWord(bytes, config.FFuse[k] & 0xFFFF);
  }

  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, bytes.data(), static_cast<uInt>(bytes.size()));
  return TImageChecksum{static_cast<uint16_t>(sum & 0xFFFF), static_cast<uint32_t>(crc)};
}

std::string ChecksumText(const TImageChecksum& checksum) {
  return "Checksum " + HexText(checksum.Sum, 4) + "  CRC-32 " + HexText(checksum.Crc32, 8);
}

std::string SumHex(const TImageChecksum& checksum) { return "0x" + HexText(checksum.Sum, 4); }
std::string Crc32Hex(const TImageChecksum& checksum) { return "0x" + HexText(checksum.Crc32, 8); }
