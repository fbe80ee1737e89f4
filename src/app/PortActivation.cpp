// Opening the COM port, choosing another one and switching it off and on.
#include <exception>

#include "app/TProjFm.h"

namespace {

const char* const kPortProblem = "There appears to be a problem accessing the COM Port";

int PortNumberOf(const std::string& text) {
  if (text.empty() || text.size() > 2) return -1;
  for (char c : text)
    if (c < '0' || c > '9') return -1;
  return std::stoi(text);
}

}  // namespace

void TProjFm::SetUpSerial1() {
  // The board's line: 19200 8N1; failures show only through Active.
  Serial1.SetBaudrate(19200);
  Serial1.SetDataBits(d8bit);
  Serial1.SetCheckParity(false);
  Serial1.SetNotifyErrors(neEvent);
  Serial1.SetWaitOnTxFull(true);
  Serial1.ShowErrorDialog = [this](const std::string& text) { View.MessageDlg(text, mtError, mbOK); };
  Serial1.OnError = [this] { Serial1Error(); };
}

bool TProjFm::ActivateSerialPort(int PortNumber) {
  bool ok = true;
  std::string reason;
  if (PortNumber < 1 || PortNumber > 9) {
    ok = false;
    reason = "COM " + std::to_string(PortNumber) + " is not a port: the numbers run from 1 to 9";
  } else {
    try {
      Serial1.SetPort(PortNumber);
      Serial1.SetActive(true);
    } catch (const std::exception& e) {
      ok = false;
      reason = e.what();
    }
    if (!Serial1.Active()) {
      ok = false;
      if (reason.empty()) reason = Serial1.LastErrorText();
    }
  }
  if (ok) {
    Ctl.ComLabel.Caption = "COM " + std::to_string(PortNumber);
    Ctl.ComLabel.ShowHint = true;
    // Also after the port was switched off: the menu and label follow the port.
    Ctl.ComLabel.Enabled = true;
    Ctl.SerialOff1.Caption = "Turn Serial &Off";
  } else {
    Engine.SetOutcome(TOutcomeKind::NoBoard);
    View.MessageDlg(kPortProblem, mtError, mbOK, reason);
    Ctl.ComLabel.Caption = "COM x";
    Ctl.ComLabel.ShowHint = false;
    View.Repaint();
  }
  return ok;
}

void TProjFm::Port1Click() {
  // An operation, a reset or the matching of the board is under way.
  if (Timer1.Enabled()) return;
  PortFm.PortEdit.Text = Serial1.Port() < 1 ? std::string() : std::to_string(Serial1.Port());
  if (View.ShowModal(PortFm) == mrOk && ActivateSerialPort(PortNumberOf(PortFm.PortEdit.Text))) {
    Platform.Delay(500);
    Engine.SetProgrammerReset(Engine.ResetPolarity());
    Timer1.SetEnabled(true);
    DisableUserButtons();
  }
  View.Repaint();
}

void TProjFm::SerialOff1Click() {
  if (Serial1.Active()) {
    Serial1.SetActive(false);
    Ctl.SerialOff1.Caption = "Turn Serial &On";
    Ctl.ComLabel.Enabled = false;
    Ctl.ComLabel.ShowHint = false;
    return;
  }
  Ctl.SerialOff1.Caption = "Turn Serial &Off";
  if (!ActivateSerialPort(Serial1.Port())) return;
  // A reset pulse; the board's greeting is matched as after any reset.
  Platform.Delay(200);
  Serial1.DiscardReceived();  // a greeting at the open: the pulse brings another
  Engine.SetProgrammerReset(!Engine.ResetPolarity());
  Platform.Delay(200);
  Engine.SetProgrammerReset(Engine.ResetPolarity());
  Timer1.SetEnabled(true);
  DisableUserButtons();
}
