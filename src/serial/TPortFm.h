// "Serial Port Change": the one-digit port number dialog.
#pragma once

#include "app/TForm.h"

class TPortFm : public TForm {
 public:
  TPortFm() { Caption = "Serial Port Change"; PortEdit.MaxLength = 1; }
  TEdit PortEdit;
};
