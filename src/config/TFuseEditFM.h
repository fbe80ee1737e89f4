// "FUSE Edit": the chip's named configuration settings and the ID field.
// The slots are the only store of the settings (filled at chip selection).
#pragma once

#include <array>
#include <string>

#include "app/TForm.h"

struct TFuseSlot {
  TLabel Label;     // Tag n, hidden until filled
  TComboBox List;   // Tag n
  int Tag = 0;
};

class TFuseEditFM : public TForm {
 public:
  static constexpr int SlotCount = 34;

  TFuseEditFM();

  std::array<TFuseSlot, SlotCount> Slots;  // Slots[n-1] has Tag n
  TLabel IDLabel;
  TEdit IDedit;

  // Empty and hide every slot; hide the ID field and its label.
  void ResetFuseEdits();
  // Fill slot n (1..34) with a label and option items (name, 40 spaces, value).
  void FillSlot(int n, const std::string& label, const TStringList& items);
};
