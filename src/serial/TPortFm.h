// "Serial Port Change": the one-digit port number dialog.
#pragma once

#include "base/TForm.h"

class TPlatform;
class TView;

class TPortFm : public TForm {
 public:
  TPortFm() {
    Caption = "Serial Port Change";
    PortEdit.MaxLength = 1;
  }
  std::string PortLabel = "Enter Port Value";
  TEdit PortEdit;
  bool PortEditFocused = false;

  // Key filter of PortEdit: Backspace, Enter and digits pass (upper-cased);
  // anything else beeps and is dropped (Key becomes 0).
  void PortEditKeyPress(char& Key, TPlatform& platform);
  // OK: refuses an empty entry or 0 with "Invalid port value" and stays open.
  void BitBtn1Click(TView& view);
  // Cancel.
  void BitBtn2Click() { ModalResult = mrCancel; }
  void FormActivate() { PortEditFocused = true; }
};
