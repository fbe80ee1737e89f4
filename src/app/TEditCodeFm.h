// The code editor: ROM words and EEPROM bytes in grids.
#pragma once

#include "app/TForm.h"

class TEditCodeFm : public TForm {
 public:
  TEditCodeFm() {}
};
