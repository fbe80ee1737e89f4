// The small always-on-top window with Program and Verify.
#pragma once

#include "base/TForm.h"

class TFlyForm : public TForm {
 public:
  TFlyForm() {
    ProgButt = {"&Program", "Program chip"};
    VerfButt = {"&Verify", "Verify chip"};
  }
  TButton ProgButt;
  TButton VerfButt;
  TLabel StatusLabel;
  TLabel CountLabel;  // chips done and failed while automatic programming runs
  TProgressBar ProgressBar1;
  bool FActivated = false;
};
