// Serial numbers written into each chip's image before it is programmed: as
// RETLW instructions (a table the firmware reads a byte at a time), as raw
// program words, or as EEPROM bytes.
#pragma once

#include <cstdint>
#include <string>

#include "chipdb/ChipRecord.h"
#include "image/MemoryImage.h"

struct TSerialSeries {
  uint64_t Start = 0;
  uint64_t Step = 1;
  bool operator==(const TSerialSeries&) const = default;
};

enum class TSerialForm { Retlw, Word, Eeprom };

struct TSerialPlace {
  TSerialForm Form = TSerialForm::Retlw;
  int Address = 0;  // ROM word address, or EEPROM byte address from 0
  int Width = 2;    // bytes of the number, 1 to 8
  bool LittleEndian = false;
  bool Overwrite = false;  // cells of the file may be replaced
};

// A whole number in decimal or with 0x in hexadecimal; false for anything else.
bool ParseNumber(const std::string& text, uint64_t& value);

// "START" or "START:STEP"; false with the reason.
bool ParseSerialSeries(const std::string& text, TSerialSeries& series, std::string& error);
// "retlw", "word" or "eeprom"; false with the reason.
bool ParseSerialForm(const std::string& text, TSerialForm& form, std::string& error);
const char* SerialFormName(TSerialForm form);

// The bytes a number needs, at least 2: the width when none is given.
int DefaultSerialWidth(uint64_t start);

// The cells the number takes: words for retlw and word, bytes for eeprom.
int SerialCellCount(const TSerialPlace& place, const TChipRecord& chip);

// Empty when the number's cells lie in the chip's memory and, unless
// overwriting is allowed, replace no data of the file; otherwise why not.
std::string CheckSerialPlace(const TSerialPlace& place, const TChipRecord& chip, const TMemoryImage& image);

// Writes the number into the image's cells; empty on success, otherwise why
// not (CheckSerialPlace's reasons, or a number too wide), the image unchanged.
std::string PlaceSerial(const TSerialPlace& place, uint64_t number, const TChipRecord& chip, TMemoryImage& image);
