// Selecting a chip: its record into the controller, the fuse editor's slots,
// and the controls that need a chip.
#include "app/TProjFm.h"
#include "chipdb/ChipRecord.h"
#include "config/FuseModel.h"

void TProjFm::ExtractChipInfo() {
  Chip.FFlashChip = false;
  const int r = FindRecordLine(FChipInfo, Ctl.ChipSelect.ItemIndex);
  if (r < 0) return;
  TChipRecord c = ReadChipRecord(FChipInfo, r);
  // A power sequence the record does not name keeps the last one; what the
  // selection derives is set by SelectTheChip.
  if (c.FPowerSequence < 0) c.FPowerSequence = Chip.FPowerSequence;
  c.FRomBlank = Chip.FRomBlank;
  c.FProgramFlags = Chip.FProgramFlags;
  c.FIdAfterRom = Chip.FIdAfterRom;
  c.FListFuse = Chip.FListFuse;
  for (const TListLine& list : c.Lists) {
    if (list.Number < 0 || list.Number >= static_cast<int>(c.FListFuse.size())) continue;
    c.FListFuse[list.Number] = list.Fuse;
    TStringList items;
    for (const TListOption& option : list.Options) items.push_back(FuseItemText(option.Name, option.Value));
    FuseEditFM.FillSlot(list.Number, list.Label, items);
  }
  Chip = c;
}

void TProjFm::SelectTheChip() {
  if (Ctl.ChipSelect.ItemIndex == -1) return;
  // 1. A new chip starts in socket mode.
  Ctl.ICSPMode1.Checked = false;
  Ctl.ICSPLabel.Caption.clear();
  View.Repaint();
  // 2.
  const std::string name = Ctl.ChipSelect.Text();
  Chip.FIdAfterRom = name == "16F54" || name == "16F57";
  // 3.
  Ctl.FlyWindow1.Enabled = true;
  Ctl.FuseButt.Enabled = true;
  // 4.
  FuseEditFM.ResetFuseEdits();
  Ctl.OscalButt.Enabled = false;
  FuseEditFM.IDedit.MaxLength = 4;
  FuseEditFM.IDedit.Visible = true;
  FuseEditFM.IDLabel.Visible = true;
  // 5.
  Chip.FProgramFlags = 0;
  ExtractChipInfo();
  if (Chip.FCalWord) Chip.FProgramFlags |= 0x01;
  if (Chip.FBandGap) Chip.FProgramFlags |= 0x02;
  if (Chip.FCoreType == 1) Chip.FProgramFlags |= 0x04;
  if (Chip.FFastPower) Chip.FProgramFlags |= 0x08;
  if (name == "16F737" || name == "16F747" || name == "16F767") Chip.FProgramFlags |= 0x10;
  // 6. The core type table.
  Chip.FRomBlank = RomBlankForCore(Chip.FCoreType);
  if (Chip.FCoreType <= 2) FuseEditFM.IDedit.MaxLength = 8;
  if (Chip.FCoreType == 4) {
    FuseEditFM.IDedit.Visible = false;
    FuseEditFM.IDLabel.Visible = false;
  }
  Ctl.OscalButt.Enabled = CalibrationReadable();
  // 7.
  Ctl.Oscal1.Enabled = Ctl.OscalButt.Enabled;
  for (TButton* b : {&Ctl.SaveButt, &Ctl.ReadButt, &Ctl.VerfButt}) b->Enabled = true;
  for (TMenuItem* m : {&Ctl.Save1, &Ctl.Read1, &Ctl.Verify1}) m->Enabled = true;
  // 8.
  DrawTheSocket();
  // 9.
  const bool debugVector = name.rfind("18F", 0) == 0;
  Ctl.ReadDebug.Enabled = debugVector;
  Ctl.WriteDebug.Enabled = debugVector;
  // 10. During start-up ICSP mode comes on silently.
  if (Chip.FIcspOnly && !Ctl.ICSPMode1.Checked) {
    if (!FStartupPending) View.MessageDlg("This chip requires ICSP Mode to be enabled.", mtInformation, mbOK);
    View.Repaint();
    ICSPMode1Click();
  }
}

bool TProjFm::PreSelectChip() {
  // Cancel is offered: a turn of the selector made in error must not cost
  // the changed image. Cancel, or a save that did not happen, keeps the data
  // and the chip it belongs to.
  if (!FileSaveQuery(true)) {
    Ctl.ChipSelect.ItemIndex = FSelectedChip;
    return false;
  }
  SelectTheChip();
  ResetCodeMemory(false, true);
  SetCaption();
  FSelectedChip = Ctl.ChipSelect.ItemIndex;
  return true;
}

void TProjFm::ChipSelectChange() {
  PreSelectChip();
  Ctl.StatusLabel.Caption = "Ready";
}

bool TProjFm::SelectChip(const std::string& name) {
  const int index = FindChipCBText(name);
  if (index < 0) return false;
  Ctl.ChipSelect.ItemIndex = index;
  // The save question may keep the chip in use: SelectedChipName() tells.
  PreSelectChip();
  return true;
}

int TProjFm::FindChipCBText(const std::string& name) {
  const std::string rest = name.rfind("PIC", 0) == 0 ? name.substr(3) : name;
  for (size_t i = 0; i < Ctl.ChipSelect.Items.size(); ++i)
    if (Ctl.ChipSelect.Items[i] == rest) return static_cast<int>(i);
  return -1;
}

bool TProjFm::IsChipSelected() {
  if (Ctl.ChipSelect.ItemIndex != -1) return true;
  View.MessageDlg("Please select a processor", mtInformation, mbOK);
  return false;
}
