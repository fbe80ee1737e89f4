// Intel HEX reading (INHX8M and INHX32): the line checks and the four
// extraction passes, as free functions over a file's lines.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/VclTypes.h"
#include "image/ChipGeometry.h"
#include "image/ImageCells.h"

// The data staged from one file, before the load command takes it.
struct THexStage {
  TRomWords Rom;        // RomSize words, blank-filled
  TEepromBytes Eeprom;  // EepromSize bytes, 255-filled
  std::string IdText;
  std::array<int32_t, 8> Fuse{};  // [1..7]
  std::string Error;              // why the scan refused the file
};

// -1 when every line up to the end record is acceptable; otherwise the
// 0-based index of the first bad line, with the reason.
int ScanHexLines(const TStringList& lines, std::string& reason);

// Whether the scan stops at this line whatever it holds: the end record's
// length ends the file, and a line too short or too long is bad. No line after
// it is ever looked at.
bool EndsHexScan(const std::string& line);

// Whether the lines up to the one that ends the scan hold a record the
// passes take as data, anything but an extended address record. An empty
// file, an end record alone or a line of text of the end record's length
// hold none: such a file loads as a blank image.
bool HexLinesHoldData(const TStringList& lines);
// The same for a file; false when it cannot be read.
bool HexFileHoldsData(const std::string& path);
// Reads a HEX file's lines up to the one that ends the scan, each cut after
// kHexLineKept characters (a longer line is bad anyway): a huge or binary
// file is refused at its first bad line without being held in memory. False
// when the file cannot be read, with the reason.
inline constexpr size_t kHexLineKept = 65;
bool ReadHexLines(const std::string& path, TStringList& lines, std::string& error);

// Whether the lines hold data records but run out before the line that ends
// the scan: the end-of-file record is missing, the sign of a file cut short.
bool HexLinesLackEnd(const TStringList& lines);

// Whether the file was made for another core family than the chip's: a word
// below 0x10000 is wider than the chip's words, or the file is made for
// another family and not for the chip's. A file is made for a family when it
// holds that family's configuration record (12-bit: word 0xFFF at byte
// 0x1FFE; 14-bit: word 0x2007 at byte 0x400E; 16-bit: 0x300000 and up) and no
// word below 0x10000 is wider than the family's words.
bool HexLinesForOtherCore(const TStringList& lines, const TChipGeometry& chip);

// Blank staging for the chip: ROM words at RomBlank, EEPROM bytes at 255.
THexStage BlankStage(const TChipGeometry& chip);

// The extraction passes: -1 on success, otherwise the line a pass could not
// read. Run them in this order; each expects the lines to have passed the scan.
int NewExtractROMData(const TStringList& lines, const TChipGeometry& chip, THexStage& stage);
int NewExtractEEPROMData(const TStringList& lines, const TChipGeometry& chip, THexStage& stage);
int NewExtractIDData(const TStringList& lines, const TChipGeometry& chip, THexStage& stage);
int NewExtractFuseData(const TStringList& lines, const TChipGeometry& chip, THexStage& stage);
