// The erase dialog of the Blank command.
#pragma once

#include "app/TForm.h"

class TEraseFm : public TForm {
 public:
  TEraseFm() {}
};
