#include "config/TFuseValFm.h"

TFuseValFm::TFuseValFm() {
  Caption = "Fuse Value(s)";
  for (int k = 1; k <= RowCount; ++k) {
    TFuseValRow& row = Rows[k - 1];
    row.Label.Caption = "Fuse " + std::to_string(k);
    row.FuseLabel.Caption = "3FFF";
    row.Tag = k - 1;
  }
}

void TFuseValFm::ShowLabels(int count, bool calibration) {
  Caption = calibration ? "CAL Value(s)" : "Fuse Value(s)";
  Rows[0].Label.Caption = calibration ? "CAL 1" : "Fuse 1";
  Rows[1].Label.Caption = calibration ? "CAL 2" : "Fuse 2";
  for (TFuseValRow& row : Rows) {
    row.Label.Visible = row.Tag <= count;
    row.FuseLabel.Visible = row.Tag <= count;
  }
}
