// The word a chip with a calibration word ends up holding in its last ROM
// location after programming: what the ROM pass sends there and what a verify
// must expect, even from a file that never held the chip's own value.
#pragma once

#include <string>

#include "chipdb/ChipRecord.h"
#include "config/ConfigWords.h"
#include "image/MemoryImage.h"
#include "protocol/WireProtocol.h"

// The image's OSCAL word, the last ROM word; false when the image holds none.
bool HasOscalWord(const TChipRecord& chip, const TMemoryImage& image);
int OscalWord(const TChipRecord& chip, const TMemoryImage& image);
// The instruction that returns the calibration byte: MOVLW on 12-bit cores,
// RETLW on the others.
int OscalInstruction(int romBlank);
// The chip's own word from the configuration block the handshake read.
int ChipCalibrationWord(const std::string& configBlock);
// The word programming leaves there under the current insert style.
int ProgrammedCalibrationWord(const TChipRecord& chip, const TMemoryImage& image, const TConfigWords& config,
                              const std::string& configBlock);
// The configuration words programming leaves under the current insert style:
// a chip that keeps its factory values keeps its bandgap bits too.
TFuseWords ProgrammedFuseWords(const TChipRecord& chip, const TConfigWords& config, const std::string& configBlock);
