// The Cancel button: stops the operation at its next cancellation point.
#include "app/TProjFm.h"

void TProjFm::CanButtClick() {
  if (Ctl.AutoProgram.Checked)
    ResetProgrammer();
  else
    FCancelled = true;
}
