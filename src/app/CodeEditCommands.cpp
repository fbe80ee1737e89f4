// The "Edit HEX Code" command: the image into the code editor's grids and,
// on OK, back.
#include <algorithm>

#include "app/TProjFm.h"

namespace {

// Every cell back into the image under the Enter rule, so a cell left
// unconfirmed cannot store what Enter would refuse; a refused cell keeps the
// image's value. Only cells the image still holds are written: while the
// editor was open, a board of another type may have greeted and emptied it.
// True when a value changed.
template <typename Cells, typename Rule>
bool TakeCells(const TCodeGrid& grid, Cells& image, size_t count, Rule rule) {
  bool changed = false;
  count = std::min(count, image.size());
  for (size_t k = 0; k < count; ++k) {
    const int value = rule(grid.Cells(1, static_cast<int>(k) + 1));
    if (value < 0 || value == image[k]) continue;
    image[k] = static_cast<typename Cells::value_type>(value);
    changed = true;
  }
  return changed;
}

}  // namespace

void TProjFm::EditHEXCode1Click() {
  if (Image.FRomData.empty() && Image.FEepromData.empty()) {
    View.MessageDlg("Nothing to edit", mtInformation, mbOK);
    return;
  }
  TEditCodeFm& e = EditCodeFm;
  e.FRomMax = Chip.FRomBlank;
  // The grids are sized for the chip at every opening, so they always match
  // the image, whichever command filled it.
  const size_t roms = std::min(Image.FRomData.size(), static_cast<size_t>(std::max(Chip.FRomSize, 0)));
  const size_t eeproms = std::min(Image.FEepromData.size(), static_cast<size_t>(std::max(Chip.FEepromSize, 0)));
  e.ROMGrid.SetRowCount(static_cast<int>(roms) + 1);
  e.EEPROMGrid.SetRowCount(static_cast<int>(eeproms) + 1);
  for (size_t i = 0; i < roms; ++i) e.ROMGrid.Cells(1, static_cast<int>(i) + 1) = e.RomCellText(Image.FRomData[i]);
  for (size_t j = 0; j < eeproms; ++j)
    e.EEPROMGrid.Cells(1, static_cast<int>(j) + 1) = TEditCodeFm::EepromCellText(Image.FEepromData[j]);

  e.ModalResult = mrNone;
  e.ConfirmDiscard = [this] {
    return View.MessageDlg("Close the code editor and discard your changes?", mtConfirmation, mbYesNo) == mrYes;
  };
  e.FormActivate();
  if (View.ShowModal(e) != mrOk) return;
  const bool romChanged =
      TakeCells(e.ROMGrid, Image.FRomData, roms, [&e](const std::string& t) { return e.RomCellValue(t); });
  const bool eepromChanged = TakeCells(e.EEPROMGrid, Image.FEepromData, eeproms, TEditCodeFm::EepromCellValue);
  // Edits are changes to the image: the save question guards them.
  if (romChanged || eepromChanged) Image.FDataChanged = true;
  // Looking is free: the reload warning comes only with edits to keep.
  if ((romChanged || eepromChanged) && Ctl.AutoUpdateFiles1.Checked &&
      View.MessageDlg("Auto File Update is enabled.\r\rAny ROM / EEPROM data you change will not be programmed "
                      "because all\rfile data will be reloaded at time of programming.\r\rDo you want to un-check "
                      "this feature?",
                      mtInformation, mbYesNo) == mrYes)
    Ctl.AutoUpdateFiles1.Checked = false;
  CreateCodeData();
  DisplayCodeLines();
}
