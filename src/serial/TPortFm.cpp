#include "serial/TPortFm.h"

#include <cctype>

#include "base/TPlatform.h"
#include "base/TView.h"

void TPortFm::PortEditKeyPress(char& Key, TPlatform& platform) {
  Key = static_cast<char>(std::toupper(static_cast<unsigned char>(Key)));
  if (Key == '\b' || Key == '\r' || (Key >= '0' && Key <= '9')) return;
  platform.Beep();
  Key = 0;
}

void TPortFm::BitBtn1Click(TView& view) {
  // 0 would fail the activation after the open port had been given up in
  // the label: it is refused here, where the user can still put it right.
  if (PortEdit.Text.empty() || PortEdit.Text == "0") {
    view.MessageDlg("Invalid port value", mtError, mbOK,
                    PortEdit.Text.empty() ? std::string() : "Ports are numbered 1 to 9.");
    ModalResult = mrNone;
    return;
  }
  ModalResult = mrOk;
}
