// Where a chip keeps its ROM, EEPROM, ID and configuration words, as the HEX
// reader and writers, the checksums and the engine need it.
#pragma once

#include <array>

// Erased program word of each core family.
inline constexpr int kBlank12 = 0x0FFF;
inline constexpr int kBlank14 = 0x3FFF;
inline constexpr int kBlank16 = 0xFFFF;

// The core family, by the chip's erased program word (16-bit: the 18F parts).
// None for a blank value of no family.
enum class TCoreFamily { None, Bit12, Bit14, Bit16 };
constexpr TCoreFamily CoreFamilyOf(int romBlank) {
  switch (romBlank) {
    case kBlank12:
      return TCoreFamily::Bit12;
    case kBlank14:
      return TCoreFamily::Bit14;
    case kBlank16:
      return TCoreFamily::Bit16;
    default:
      return TCoreFamily::None;
  }
}

// The configuration words a chip has: one, two, or all seven of a 16-bit core.
constexpr int ConfigWordCount(int fuseCount) { return fuseCount == 1 ? 1 : fuseCount == 2 ? 2 : 7; }

struct TChipGeometry {
  int RomSize = 0;
  int EepromSize = 0;
  int RomBlank = kBlank14;
  int CoreType = 0;
  int FuseCount = 0;
  std::array<int, 8> FuseBlank{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};  // [1..7]
  bool FlashChip = false;
  bool IdAfterRom = false;
  bool EepromOverride = false;  // INHX32 EEPROM records hold one byte per word

  TCoreFamily Family() const { return CoreFamilyOf(RomBlank); }
};
