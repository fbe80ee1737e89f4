// The Cancel button: stops the operation at its next cancellation point.
#include "app/TProjFm.h"

void TProjFm::CanButtClick() {
  if (Ctl.AutoProgram.Checked)
    ResetProgrammer();
  else
    FCancelled = true;
}

void TProjFm::CancelAnyStep() {
  if (FStep == 0 && !Timer1.Enabled()) return;  // idle: nothing to end
  // As at a cancellation point, but at once: a board that keeps a step
  // waiting must not keep the user waiting too.
  ResetSerial(true);
  ResetProgrammer();
}
