// The 18F debug vector dialog: the address the debugger's vector jumps to.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/TForm.h"

// What a debug address becomes: the bytes the board writes after its own
// first byte, and the instruction as the user is shown it.
struct TDebugVector {
  std::string Address;  // four hex digits
  std::array<uint8_t, 3> Bytes{};
  std::string DisplayText;
};

// The vector for an address of up to four hex digits (shorter texts are
// zero-filled in front): a jump to the word address, address / 2.
TDebugVector DebugVectorFor(const std::string& addressText);

class TDebugFm : public TForm {
 public:
  static constexpr int HelpContext = 4;

  TDebugFm() {
    Caption = "DEBUG Vector";
    DbEdit.MaxLength = 4;
    DbEdit.Text = "0000";
  }
  TLabel Label1{"GOTO 0x"};
  TEdit DbEdit;
  TButton OKButt{"OK"}, CancelButt{"Cancel"}, HelpButt{"Help"};

  // Filled on every close.
  std::array<uint8_t, 3> Vector{};
  std::string DisplayText;

  // Upper-cases the key; Backspace, Enter and hex digits pass, anything
  // else is dropped (Key becomes 0).
  void DbEditKeyPress(char& Key);
  // Whatever button closed it: the address zero-filled and the vector computed.
  void FormClose();
};
