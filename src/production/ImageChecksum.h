// The image's checksums, as a production bench compares them: the 16-bit sum
// PIC toolchains show, and a CRC-32 of everything that is programmed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "config/ConfigWords.h"
#include "image/ChipGeometry.h"
#include "image/MemoryImage.h"

struct TImageChecksum {
  uint16_t Sum = 0;
  uint32_t Crc32 = 0;
  bool operator==(const TImageChecksum&) const = default;
};

// Bits of a program word: 12, 14 or 16, told by the erased word.
int CoreWordBits(TCoreFamily family);

// The checksums of the image for the chip, with the ID as the fuse editor
// holds it. Nothing when the image holds no data or a cell is no number.
//
// Sum: every ROM word from 0 to the chip's size (a word the image lacks
// counts as erased) masked to the core's width, plus the chip's configuration
// words masked the same way, modulo 0x10000.
//
// CRC-32 (IEEE 802.3, as zlib computes it) over these bytes in this order:
// each ROM word masked to the core's width as two bytes, low byte first;
// each EEPROM byte up to the chip's EEPROM size (255 where the image lacks
// one); one byte per ID location holding its digit's value (4 locations, 8
// on 16-bit cores, the ID extended on the left with F as the HEX file holds
// it); each of the chip's configuration words as two bytes, low byte first.
std::optional<TImageChecksum> ImageChecksum(const TMemoryImage& image, const std::string& idText,
                                            const TConfigWords& config, const TChipGeometry& chip);

// "Checksum 9A78  CRC-32 8E9E6AA1", as the status line shows it.
std::string ChecksumText(const TImageChecksum& checksum);
// "0x9A78" and "0x8E9E6AA1", as logs and scripts read them.
std::string SumHex(const TImageChecksum& checksum);
std::string Crc32Hex(const TImageChecksum& checksum);
