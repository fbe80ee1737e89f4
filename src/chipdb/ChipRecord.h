// The records of the checked chip file: which ones a board is offered, the
// selector's names, and the fields of one record.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "app/VclTypes.h"
#include "chipdb/ListLine.h"

// Removes the records not offered: INCLUDE=N always; on board types 0 and 5
// also FLASHCHIP=N and names beginning with 16C. Lines must be checked.
void RemoveUnwantedRecords(TStringList& lines, int boardType);

// The selector's entries: the first 8 characters of every offered name.
TStringList OfferedChipNames(const TStringList& lines);

// Index of the CHIPNAME line of record number index (from 0), or -1.
int FindRecordLine(const TStringList& lines, int index);

struct TChipRecord {
  int SocketImage = 0;
  int EraseMode = 0;
  bool FlashChip = false;
  int PowerSequence = -1;  // -1: no known name
  bool FastPower = false;
  int ProgramDelay = 0;
  int ProgramTries = 0;
  int OverProgram = 0;
  int CoreType = 0;
  int RomSize = 0;
  int EepromSize = 0;
  int FuseCount = 0;
  std::array<int, 8> FuseBlank{};  // [1..7]
  bool CpWarn = false;
  bool CalWord = false;
  bool BandGap = false;
  bool IcspOnly = false;
  int ChipId = 0xFFFF;
  std::vector<TListLine> Lists;
};

// Reads the record whose CHIPNAME line is at r of checked lines.
TChipRecord ReadChipRecord(const TStringList& lines, int r);

// Core type code of a CORETYPE name, -1 for none.
int CoreTypeCode(const std::string& name);
// Erased program word of a core type code.
int RomBlankForCore(int coreType);
