// Base of the dialogs: core classes that hold a dialog's fields and logic;
// the front end draws them and forwards the user's actions.
#pragma once

#include <string>

#include "base/VclTypes.h"

class TForm {
 public:
  virtual ~TForm() = default;
  std::string Caption;
  // Set by a handler to close a modal dialog with that result; mrNone keeps it open.
  TModalResult ModalResult = mrNone;
  bool Visible = false;
};
