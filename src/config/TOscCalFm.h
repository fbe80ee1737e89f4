// The OSCAL and bandgap calibration dialog.
#pragma once

#include "app/TForm.h"

class TOscCalFm : public TForm {
 public:
  TOscCalFm() {}
  // The calibration byte as two hex digits, and the bandgap bits 13 and 12.
  TEdit OscEdit{"FF", 2};
  TEdit BGedit{"11", 2};
};
