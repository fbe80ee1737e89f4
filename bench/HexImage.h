// HEX files for the benchmarks, made in memory.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// An Intel HEX file (INHX32) of 16-bit words at byte addresses, low byte first.
class THexText {
 public:
  void Words(uint32_t byteAddress, const std::vector<uint16_t>& words) {
    std::vector<uint8_t> bytes;
    for (uint16_t w : words) {
      bytes.push_back(static_cast<uint8_t>(w & 0xFF));
      bytes.push_back(static_cast<uint8_t>(w >> 8));
    }
    Bytes(byteAddress, bytes);
  }
  // Cuts the data into records of up to 16 bytes, counted from the start address. Start at a
  // multiple of 16: a record that crossed a 64K boundary would need two upper addresses.
  void Bytes(uint32_t address, const std::vector<uint8_t>& bytes) {
    for (size_t at = 0; at < bytes.size(); at += 16) {
      const uint32_t a = address + static_cast<uint32_t>(at);
      // The upper address is written only when it changes, in either direction, so blocks may come
      // in any order: Image18F puts 0xF00000 before 0x300000.
      if ((a >> 16) != FUpper) {
        FUpper = a >> 16;
        Record(0, 4, {static_cast<uint8_t>(FUpper >> 8), static_cast<uint8_t>(FUpper & 0xFF)});
      }
      const size_t n = std::min<size_t>(16, bytes.size() - at);
      Record(static_cast<uint16_t>(a & 0xFFFF), 0,
             std::vector<uint8_t>(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + n)));
    }
  }
  // The end record goes on a copy, so more data can still be added afterwards.
  std::string Text() const { return FText + ":00000001FF\r\n"; }

 private:
  void Record(uint16_t address, uint8_t type, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> all = {static_cast<uint8_t>(data.size()), static_cast<uint8_t>(address >> 8),
                                static_cast<uint8_t>(address & 0xFF), type};
    all.insert(all.end(), data.begin(), data.end());
    unsigned sum = 0;
    char hex[4];
    FText += ':';
    for (uint8_t b : all) {
      sum += b;
      std::snprintf(hex, sizeof hex, "%02X", b);
      FText += hex;
    }
    // Two's complement of the byte sum: 02 00 00 04 00 F0 adds up to F6 and gives 0A. The outer
    // mask turns 0x100 into 00 when the sum's low byte is zero.
    std::snprintf(hex, sizeof hex, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
    FText += std::string(hex) + "\r\n";
  }
  std::string FText;
  // Zero is what a reader assumes before the first type 4 record, so data below 64K needs none.
  uint32_t FUpper = 0;
};

// An 18F image: romWords words of ROM, eepromBytes of EEPROM, and
// configuration words that are not the erased ones (so no question stops it).
inline std::string Image18F(int romWords, int eepromBytes, const std::vector<uint16_t>& fuseBlank) {
  THexText hex;
  std::vector<uint16_t> rom;
  // 37 is odd, so no value repeats within 65536 words.
  for (int a = 0; a < romWords; ++a) rom.push_back(static_cast<uint16_t>((a * 37 + 5) & 0xFFFF));
  hex.Words(0, rom);
  std::vector<uint8_t> eeprom;
  for (int a = 0; a < eepromBytes; ++a) eeprom.push_back(static_cast<uint8_t>((a * 7 + 1) & 0xFF));
  if (!eeprom.empty()) hex.Bytes(0xF00000, eeprom);
  std::vector<uint16_t> config;
  // Clears bit 8: FFFF becomes FEFF, while a word with that bit already clear stays unchanged.
  for (uint16_t blank : fuseBlank) config.push_back(static_cast<uint16_t>(blank & ~0x0100));
  hex.Words(0x300000, config);
  return hex.Text();
}
