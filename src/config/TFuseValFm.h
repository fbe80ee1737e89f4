// The configuration and calibration word viewer.
#pragma once

#include "app/TForm.h"

class TFuseValFm : public TForm {
 public:
  TFuseValFm() {}
};
