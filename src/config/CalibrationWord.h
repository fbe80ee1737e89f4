// The word a chip with a calibration word ends up holding in its last ROM
// location after programming: what the ROM pass sends there and what a verify
// must expect, even from a file that never held the chip's own value.
#pragma once

class TProjFm;

// The chip's own word from the configuration block the handshake read.
int ChipCalibrationWord(const TProjFm& fm);
// The word programming leaves there under the current insert style.
int ProgrammedCalibrationWord(const TProjFm& fm);
