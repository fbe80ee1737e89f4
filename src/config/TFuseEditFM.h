// "FUSE Edit": the chip's named configuration settings and the ID field.
// The slots are the only store of the settings (filled at chip selection).
#pragma once

#include <array>
#include <string>

#include "base/TForm.h"

struct TFuseSlot {
  TLabel Label;    // Tag n, hidden until filled
  TComboBox List;  // Tag n; items are FuseItemText(name, value)
  int Tag = 0;
};

class TFuseEditFM : public TForm {
 public:
  static constexpr int SlotCount = 34;

  TFuseEditFM();

  std::array<TFuseSlot, SlotCount> Slots;  // Slots[n-1] has Tag n
  TLabel IDLabel;
  TEdit IDedit;  // upper-case hex digits, one per ID location
  TButton OKButt{"OK"}, CancelButt{"Cancel"}, DefButt{"Default"}, HelpButt{"Help"};

  // Empty and hide every slot; hide the ID field and its label.
  void ResetFuseEdits();
  // Fill slot n (1..34) with a label and option items (name, 40 spaces, value).
  void FillSlot(int n, const std::string& label, const TStringList& items);

  // Every list back to its first option, the ID erased. The dialog stays open.
  void DefButtClick();
  // Key filter of the ID field: upper-cases Key; sets it to 0 when discarded.
  void IDeditKeyPress(char& Key);
  // On showing: a short ID is filled up with "F" at its end.
  void FormActivate();
  // On every way of closing: a short ID is filled up with "F" in front.
  void FormClose();
};
