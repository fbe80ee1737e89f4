// The records of the checked chip file: which ones a board is offered, the
// selector's names, and the fields of one record.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "base/VclTypes.h"
#include "chipdb/ListLine.h"
#include "image/ChipGeometry.h"

// Removes the records not offered: INCLUDE=N always; on board types 0 and 5
// also FLASHCHIP=N and names beginning with 16C. Lines must be checked.
void RemoveUnwantedRecords(TStringList& lines, int boardType);

// The selector's entries: the first 8 characters of every offered name.
TStringList OfferedChipNames(const TStringList& lines);

// Index of the CHIPNAME line of record number index (from 0), or -1.
int FindRecordLine(const TStringList& lines, int index);

// The record of one chip. The controller keeps the selected chip's record;
// the fields after Lists are derived from the name and core type when the
// chip is selected.
struct TChipRecord {
  int FSocketImage = 0;
  int FEraseMode = 0;
  bool FFlashChip = false;
  int FPowerSequence = 0;  // ReadChipRecord: -1 for a name it does not know
  bool FFastPower = false;
  int FProgramDelay = 0;
  int FProgramTries = 0;
  int FOverProgram = 0;
  int FCoreType = 0;
  int FRomSize = 0;
  int FEepromSize = 0;
  int FFuseCount = 0;
  std::array<int, 8> FFuseBlank{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};  // [1..7]
  bool FCpWarn = false;
  bool FCalWord = false;
  bool FBandGap = false;
  bool FIcspOnly = false;
  int FChipId = 0xFFFF;
  std::vector<TListLine> Lists;

  int FRomBlank = 0x3FFF;
  int FProgramFlags = 0;
  bool FIdAfterRom = false;
  std::array<int, 36> FListFuse{};  // [0..35]: the configuration word each list edits

  TCoreFamily Family() const { return CoreFamilyOf(FRomBlank); }
  // Where the chip keeps what a HEX file holds; sizes below 0 count as none.
  // eepromOverride: the user's choice of one EEPROM byte per INHX32 word.
  TChipGeometry Geometry(bool eepromOverride = false) const;
};

// Reads the record whose CHIPNAME line is at r of checked lines.
TChipRecord ReadChipRecord(const TStringList& lines, int r);

// Core type code of a CORETYPE name, -1 for none.
int CoreTypeCode(const std::string& name);
// Erased program word of a core type code.
int RomBlankForCore(int coreType);
