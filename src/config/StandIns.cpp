// Stand-ins until the fuse model and calibration land.
#include "app/TProjFm.h"

void TProjFm::UpdateFuses16() {}
void TProjFm::UpdateFuses1214() {}
void TProjFm::CreateFuseValueFromFuseEdits() {}
void TProjFm::FuseButtClick() {}
void TProjFm::UpdateIDedit() {}
void TProjFm::FuseValue1Click() {}
void TProjFm::ReadCalibrationWords1Click() {}
void TProjFm::OscalButtClick() {}
void TProjFm::SetCalInsertStyle() {
  Ctl.ErrorMessage1.Checked = FCalInsertStyle == 1;
  Ctl.InsertOriginalIntoFile1.Checked = FCalInsertStyle == 2;
  Ctl.InsertFileIntoOriginal1.Checked = FCalInsertStyle == 0;
}
void TProjFm::CalInsertStyleClick(int style) {
  FCalInsertStyle = style;
  SetCalInsertStyle();
}
