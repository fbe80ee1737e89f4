// The memory image of the selected chip and the HEX files it came from.
#pragma once

#include "base/VclTypes.h"
#include "image/HexReader.h"
#include "image/ImageCells.h"

struct TMemoryImage {
  // One cell per ROM word and EEPROM byte; empty when no data is loaded.
  TRomWords FRomData;
  TEepromBytes FEepromData;
  // The file set the image came from: one file, or those merged.
  TStringList FHexFiles;
  // Those of them that lack their end-of-file record, perhaps cut short.
  TStringList FFilesWithoutEnd;
  // What the last file read holds, before it goes into the image.
  THexStage FStaged;
  // The image differs from its files: it is offered for saving first.
  bool FDataChanged = false;
};
