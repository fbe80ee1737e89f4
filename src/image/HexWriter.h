// Intel HEX writing: INHX8M for 12- and 14-bit cores, INHX32 for 16-bit
// cores, built as lines so they can be checked before anything is written.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/VclTypes.h"
#include "image/ChipGeometry.h"
#include "image/ImageCells.h"

struct THexImage {
  const TRomWords& Rom;
  const TEepromBytes& Eeprom;
  std::string IdText;
  std::array<int32_t, 8> Fuse{};  // [1..7]
  // EepromOverride: INHX32 EEPROM written a word per cell, as the reader then reads it.
  TChipGeometry Chip{};
  int RomProgramSize = 0;     // ROM words to write
  int EepromProgramSize = 0;  // EEPROM bytes to write
};

// The checksum of a record written without its colon; empty when the record
// holds something other than pairs of hex digits.
std::string CheckSum(const std::string& record);

// The file's lines; false when a record holds what is not hex digits (an ID
// text that is not hex).
bool BuildINHX8MLines(const THexImage& image, TStringList& lines);
// The ID text must already be extended to eight digits.
bool BuildINHX32Lines(const THexImage& image, TStringList& lines);

// The ID text as the INHX32 file holds it: 'F's in front up to eight digits.
std::string ExtendedId(const std::string& idText);
