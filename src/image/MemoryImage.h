// The memory image of the selected chip and the HEX files it came from.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/VclTypes.h"

struct TMemoryImage {
  // One cell per ROM word and EEPROM byte, as decimal text; empty when no
  // data is loaded.
  TStringList FRomData;
  TStringList FEepromData;
  // The file set the image came from: one file, or those merged.
  TStringList FHexFiles;
  // Those of them that lack their end-of-file record, perhaps cut short.
  TStringList FFilesWithoutEnd;
  // What the last file read holds, before it goes into the image.
  TStringList FRomRecords;
  TStringList FEepromRecords;
  std::string FIdText;
  std::array<int32_t, 8> FFileFuse{};  // [1..7]
  std::string FHexError;
  // The image differs from its files: it is offered for saving first.
  bool FDataChanged = false;
};
