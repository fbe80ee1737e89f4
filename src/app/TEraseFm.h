// The erase dialog of the Blank command: check the chip or erase it. It has
// no logic of its own; the controller reads the choice after OK.
#pragma once

#include "base/TForm.h"

struct TRadioButton {
  std::string Caption;
  bool Checked = false;
};

class TEraseFm : public TForm {
 public:
  TEraseFm() { Caption = "Erase"; }
  TRadioButton Echeck{"Erase Check", true};
  TRadioButton Echip{"Erase Chip", false};
  TButton OKButt{"OK"}, CancelButt{"Cancel"}, HelpButt{"Help"};
  static constexpr int HelpContext = 3;
};
