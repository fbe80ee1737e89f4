#include "config/TFuseEditFM.h"

TFuseEditFM::TFuseEditFM() {
  Caption = "FUSE Edit";
  for (int n = 1; n <= SlotCount; ++n) {
    TFuseSlot& slot = Slots[n - 1];
    slot.Tag = n;
    slot.Label.Visible = false;
    slot.List.Visible = false;
  }
  IDLabel.Caption = "ID";
  IDedit.MaxLength = 4;
}

void TFuseEditFM::ResetFuseEdits() {
  for (TFuseSlot& slot : Slots) {
    slot.List.Items.clear();
    slot.List.ItemIndex = -1;
    slot.List.Visible = false;
    slot.Label.Caption.clear();
  }
  IDLabel.Visible = false;
  IDedit.Visible = false;
}

void TFuseEditFM::FillSlot(int n, const std::string& label, const TStringList& items) {
  if (n < 1 || n > SlotCount) return;
  TFuseSlot& slot = Slots[n - 1];
  slot.Label.Visible = true;
  slot.List.Visible = true;
  slot.Label.Caption = label;
  slot.List.Items = items;
  slot.List.ItemIndex = items.empty() ? -1 : 0;
}
