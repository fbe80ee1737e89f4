// The memory image: emptied or blank-filled for the selected chip.
#include "app/TProjFm.h"

void TProjFm::ResetCodeMemory(bool fill, bool forgetFiles) {
  if (forgetFiles) Image.FHexFiles.clear();
  FCodeLines.clear();
  Image.FRomData.clear();
  Image.FEepromData.clear();
  if (fill) {
    Image.FRomData.assign(static_cast<size_t>(std::max(Chip.FRomSize, 0)), Chip.FRomBlank);
    Image.FEepromData.assign(static_cast<size_t>(std::max(Chip.FEepromSize, 0)), 255);
  }
  const std::string blankId = Chip.Family() == TCoreFamily::Bit16 ? "FFFFFFFF" : "FFFF";
  FuseEditFM.IDedit.Text = blankId;
  FuseEditFM.IDedit.MaxLength = static_cast<int>(blankId.size());
  for (int k = 1; k <= 7; ++k) Config.FFuse[k] = Chip.FFuseBlank[k];
  // An empty line list paints as a white view.
  Ctl.CodeScroll.Position = 0;
  Ctl.CodeScroll.Max = 0;
  Image.FDataChanged = false;
  FCalibrationChangeOnly = false;
  for (TFuseSlot& slot : FuseEditFM.Slots)
    if (slot.Tag != 0) slot.List.ItemIndex = slot.List.Items.empty() ? -1 : 0;
  ShowChecksum();
}
