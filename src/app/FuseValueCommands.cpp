// The Fuse Value and Calibration Word(s) commands of the Options menu.
#include "app/TProjFm.h"
#include "image/HexDigits.h"

void TProjFm::FuseValue1Click() {
  if (Image.FRomData.empty() && Image.FEepromData.empty()) {
    View.MessageDlg("No data available", mtInformation, mbOK);
    return;
  }
  for (int k = 1; k <= TFuseValFm::RowCount; ++k)
    FuseValFm.Rows[k - 1].FuseLabel.Caption = MyIntToHex(Config.FFuse[k], 4);
  FuseValFm.ShowLabels(Chip.FFuseCount - 1, false);
  View.ShowModal(FuseValFm);
}

void TProjFm::ReadCalibrationWords1Click() {
  if (Image.FRomData.empty() && Image.FEepromData.empty()) {
    View.MessageDlg("No data available", mtInformation, mbOK);
    return;
  }
  FuseValFm.Rows[0].FuseLabel.Caption = MyIntToHex(Config.FFuse[2], 4);
  FuseValFm.Rows[1].FuseLabel.Caption = MyIntToHex(Config.FFuse[3], 4);
  FuseValFm.ShowLabels(1, true);
  View.ShowModal(FuseValFm);
}
