// Stand-ins until port selection and activation land.
#include "app/TProjFm.h"

bool TProjFm::ActivateSerialPort(int PortNumber) {
  bool ok = PortNumber >= 1 && PortNumber <= 9;
  if (ok) {
    Serial1.SetPort(PortNumber);
    Serial1.SetActive(true);
    ok = Serial1.Active();
  }
  if (ok) {
    Ctl.ComLabel.Caption = "COM " + std::to_string(PortNumber);
    Ctl.ComLabel.ShowHint = true;
  } else {
    View.MessageDlg("There appears to be a problem accessing the COM Port", mtError, mbOK, Serial1.LastErrorText());
    Ctl.ComLabel.Caption = "COM x";
    Ctl.ComLabel.ShowHint = false;
    View.Repaint();
  }
  return ok;
}
void TProjFm::Port1Click() {}
void TProjFm::SerialOff1Click() {}
