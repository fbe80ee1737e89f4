// Stand-ins until the calibration lands.
#include "app/TProjFm.h"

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
