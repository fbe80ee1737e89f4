// The Fuses command and the controller's side of the fuse model.
#include "app/TProjFm.h"
#include "config/FuseModel.h"

// Every core family's words match alike.
void TProjFm::UpdateFuses() { SelectFuseOptions(FuseEditFM.Slots, Chip.FListFuse, Config.FFuse, Chip.FRomBlank); }

std::vector<TProjFm::TFuseSetting> TProjFm::FuseSettings() const {
  std::vector<TFuseSetting> settings;
  for (const TFuseSlot& slot : FuseEditFM.Slots)
    if (slot.Label.Visible)
      settings.push_back({slot.Label.Caption,
                          slot.List.ItemIndex >= 0 ? std::optional(FuseItemName(slot.List.Text())) : std::nullopt});
  return settings;
}

void TProjFm::CreateFuseValueFromFuseEdits() {
  TFuseWords words = BuildFuseWords(FuseEditFM.Slots, Chip.FListFuse, Chip.FFuseBlank);
  for (int k = 1; k <= 7; ++k) Config.FFuse[k] = words[k];
}

void TProjFm::UpdateIDedit() {
  FuseEditFM.IDedit.Text = FillIdFront(FuseEditFM.IDedit.Text, FuseEditFM.IDedit.MaxLength);
}

bool TProjFm::FuseButtClick() {
  if (!IsChipSelected()) return false;
  if (Image.FRomData.empty() && Image.FEepromData.empty()) {
    View.MessageDlg("No fuse data", mtInformation, mbOK);
    return false;
  }
  if (Ctl.AutoUpdateFiles1.Checked) {
    TModalResult answer = View.MessageDlg(
        "Auto File Update is enabled.\r\rAny ID / FUSE data you change will not be programmed because all\r"
        "file data will be reloaded at time of programming.\r\rDo you want to un-check this feature?",
        mtInformation, mbYesNoCancel);
    if (answer == mrCancel) return false;
    if (answer == mrYes) Ctl.AutoUpdateFiles1.Checked = false;
  }
  const TFuseWords savedFuse = Config.FFuse;
  const std::string savedId = FuseEditFM.IDedit.Text;

  FuseEditFM.FormActivate();
  TModalResult result = View.ShowModal(FuseEditFM);
  FuseEditFM.FormClose();

  if (result == mrOk) {
    CreateFuseValueFromFuseEdits();
    // New settings or a new ID are changes to the image like any other: the
    // save question guards them.
    if (Config.FFuse != savedFuse || FuseEditFM.IDedit.Text != savedId) Image.FDataChanged = true;
    ShowChecksum();
    return true;
  }
  Config.FFuse = savedFuse;
  FuseEditFM.IDedit.Text = savedId;
  UpdateFuses();
  return false;
}
