// Selecting a chip: its record into the controller, the fuse editor's slots,
// and the controls that need a chip.
#include "app/TProjFm.h"
#include "chipdb/ChipRecord.h"
#include "config/FuseModel.h"

void TProjFm::ExtractChipInfo() {
  FFlashChip = false;
  const int r = FindRecordLine(FChipInfo, Ctl.ChipSelect.ItemIndex);
  if (r < 0) return;
  const TChipRecord c = ReadChipRecord(FChipInfo, r);
  FSocketImage = c.SocketImage;
  FEraseMode = c.EraseMode;
  FFlashChip = c.FlashChip;
  if (c.PowerSequence >= 0) FPowerSequence = c.PowerSequence;
  FFastPower = c.FastPower;
  FProgramDelay = c.ProgramDelay;
  FProgramTries = c.ProgramTries;
  FOverProgram = c.OverProgram;
  FCoreType = c.CoreType;
  FRomSize = c.RomSize;
  FEepromSize = c.EepromSize;
  FFuseCount = c.FuseCount;
  FFuseBlank = c.FuseBlank;
  FCpWarn = c.CpWarn;
  FCalWord = c.CalWord;
  FBandGap = c.BandGap;
  FIcspOnly = c.IcspOnly;
  FChipId = c.ChipId;
  for (const TListLine& list : c.Lists) {
    if (list.Number < 0 || list.Number >= static_cast<int>(FListFuse.size())) continue;
    FListFuse[list.Number] = list.Fuse;
    TStringList items;
    for (const TListOption& option : list.Options) items.push_back(FuseItemText(option.Name, option.Value));
    FuseEditFM.FillSlot(list.Number, list.Label, items);
  }
}

void TProjFm::SelectTheChip() {
  if (Ctl.ChipSelect.ItemIndex == -1) return;
  // 1. A new chip starts in socket mode.
  Ctl.ICSPMode1.Checked = false;
  Ctl.ICSPLabel.Caption.clear();
  View.Repaint();
  // 2.
  const std::string name = Ctl.ChipSelect.Text();
  FIdAfterRom = name == "16F54" || name == "16F57";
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
  FProgramFlags = 0;
  ExtractChipInfo();
  if (FCalWord) FProgramFlags |= 0x01;
  if (FBandGap) FProgramFlags |= 0x02;
  if (FCoreType == 1) FProgramFlags |= 0x04;
  if (FFastPower) FProgramFlags |= 0x08;
  if (name == "16F737" || name == "16F747" || name == "16F767") FProgramFlags |= 0x10;
  // 6. The core type table.
  FRomBlank = RomBlankForCore(FCoreType);
  if (FCoreType <= 2) FuseEditFM.IDedit.MaxLength = 8;
  if (FCoreType == 4) {
    FuseEditFM.IDedit.Visible = false;
    FuseEditFM.IDLabel.Visible = false;
  }
  Ctl.OscalButt.Enabled = FCoreType > 2 && FCoreType != 11 && FCalWord;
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
  if (FIcspOnly && !Ctl.ICSPMode1.Checked) {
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
