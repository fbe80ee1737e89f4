// How an operation ended, as data: the window shows its message, and the
// command-line front end decides its exit status and result from this.
#pragma once

#include <string>

enum class TOutcomeKind {
  None,            // no operation has ended yet
  Completed,       // it did what was asked
  NothingToDo,     // the image holds nothing for the chip
  Unsupported,     // the chip or the firmware cannot do it
  Difference,      // the chip differs from the image
  WriteFailure,    // the board reports a write it could not make
  NotBlank,        // a blank check found data
  Refused,         // a question was answered No
  Cancelled,       // the user stopped it
  DataError,       // the board's reply made no sense
  NoBoard,         // the port is closed, or the board does not greet or answer
  UnknownRequest,  // the board's firmware does not know the request
  WrongBoard       // the board is another model than the one selected
};

// The board or the link failed, not the chip.
inline bool IsBoardFailure(TOutcomeKind kind) {
  return kind == TOutcomeKind::DataError || kind == TOutcomeKind::NoBoard || kind == TOutcomeKind::WrongBoard ||
         kind == TOutcomeKind::UnknownRequest;
}

// A short name of the kind, as scripts read it: "difference", "no-board", ...
std::string OutcomeKindName(TOutcomeKind kind);

struct TOutcome {
  TOutcomeKind Kind = TOutcomeKind::None;
  // For a difference or a write failure: "ROM", "EEPROM", "ID",
  // "configuration", "calibration", "bandgap", "debug vector".
  std::string Area;
  int Address = -1;
  int Expected = -1;
  int Found = -1;
  // What the operation found out: the blank check's results, the firmware's
  // protocol number, the chip ID word as four hex digits.
  std::string Value;
  // A program run stopped once it had begun to erase or write the chip: the
  // chip holds part of the image and must be erased or programmed again.
  bool PartlyWritten = false;
  // The model the board said it is, by its greeting or the handshake; -1 when
  // none answered (or old firmware that cannot say).
  int BoardType = -1;
};
