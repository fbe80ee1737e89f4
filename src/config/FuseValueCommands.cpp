// The Fuse Value and Calibration Word(s) commands of the Options menu.
#include <cstdio>

#include "app/TProjFm.h"

namespace {

// Only the low 16 bits of a word carry meaning.
std::string WordHex(int32_t word) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(word) & 0xFFFFu);
  return text;
}

}  // namespace

void TProjFm::FuseValue1Click() {
  if (FRomData.empty() && FEepromData.empty()) {
    View.MessageDlg("No data available", mtInformation, mbOK);
    return;
  }
  for (int k = 1; k <= TFuseValFm::RowCount; ++k) FuseValFm.Rows[k - 1].FuseLabel.Caption = WordHex(FFuse[k]);
  FuseValFm.ShowLabels(FFuseCount - 1, false);
  View.ShowModal(FuseValFm);
}

void TProjFm::ReadCalibrationWords1Click() {
  if (FRomData.empty() && FEepromData.empty()) {
    View.MessageDlg("No data available", mtInformation, mbOK);
    return;
  }
  FuseValFm.Rows[0].FuseLabel.Caption = WordHex(FFuse[2]);
  FuseValFm.Rows[1].FuseLabel.Caption = WordHex(FFuse[3]);
  FuseValFm.ShowLabels(1, true);
  View.ShowModal(FuseValFm);
}
