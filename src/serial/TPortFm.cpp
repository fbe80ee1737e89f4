#include "serial/TPortFm.h"

#include <cctype>

#include "app/TPlatform.h"
#include "app/TView.h"

void TPortFm::PortEditKeyPress(char& Key, TPlatform& platform) {
  Key = static_cast<char>(std::toupper(static_cast<unsigned char>(Key)));
  if (Key == '\b' || Key == '\r' || (Key >= '0' && Key <= '9')) return;
  platform.Beep();
  Key = 0;
}

void TPortFm::BitBtn1Click(TView& view) {
  if (PortEdit.Text.empty()) {
    view.MessageDlg("Invalid port value", mtError, mbOK);
    ModalResult = mrNone;
    return;
  }
  ModalResult = mrOk;
}
