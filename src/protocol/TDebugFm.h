// The 18F debug vector dialog.
#pragma once

#include "app/TForm.h"

class TDebugFm : public TForm {
 public:
  TDebugFm() {}
};
