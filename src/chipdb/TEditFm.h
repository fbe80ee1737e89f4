// "Chip Editor": which chips the selector offers.
#pragma once

#include "app/TForm.h"

class TEditFm : public TForm {
 public:
  TEditFm() {}
};
