// The gate every command passes before it talks to the board, and the lock
// on the user's controls while an operation runs.
#include "app/AutoProgramMenu.h"
#include "app/TProjFm.h"

bool TProjFm::CheckButtonsAllow(bool chipRequired) {
  // A command begins: nothing has come of it yet.
  Engine.ClearOutcome();
  FFailureWatch.Clear();
  if (chipRequired && !IsChipSelected()) return false;
  if (!Serial1.Active()) {
    Engine.SetOutcome(TOutcomeKind::NoBoard);
    View.MessageDlg("COM port innactive, cannot execute selected function.", mtError, mbOK);
    return false;
  }
  return true;
}

void TProjFm::DisableUserButtons() {
  Ctl.ButtonPanelEnabled = false;
  Ctl.ChipSelect.Enabled = false;
  Ctl.File1.Enabled = Ctl.Programmer1.Enabled = Ctl.Options1.Enabled = Ctl.Help1.Enabled = false;
  if (Ctl.AutoProgram.Checked) {
    Ctl.Options1.Enabled = true;
    SetOptionsBesideAutoProgram(Ctl, false);
  }
}
