// The OSCAL and bandgap calibration dialog.
#pragma once

#include "app/TForm.h"

class TOscCalFm : public TForm {
 public:
  TOscCalFm() {}
};
