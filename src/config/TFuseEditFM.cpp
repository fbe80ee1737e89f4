#include "config/TFuseEditFM.h"

#include "config/FuseModel.h"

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

void TFuseEditFM::DefButtClick() {
  for (TFuseSlot& slot : Slots) slot.List.ItemIndex = slot.List.Items.empty() ? -1 : 0;
  IDedit.Text = IDedit.MaxLength == 4 ? "FFFF" : "FFFFFFFF";
}

void TFuseEditFM::IDeditKeyPress(char& Key) {
  if (Key >= 'a' && Key <= 'f') Key = static_cast<char>(Key - 'a' + 'A');
  bool accepted = Key == '\b' || Key == '\r' || (Key >= '0' && Key <= '9') || (Key >= 'A' && Key <= 'F');
  if (!accepted) Key = 0;
}

void TFuseEditFM::FormActivate() { IDedit.Text = FillIdEnd(IDedit.Text, IDedit.MaxLength); }

void TFuseEditFM::FormClose() { IDedit.Text = FillIdFront(IDedit.Text, IDedit.MaxLength); }
