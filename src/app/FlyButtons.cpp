// The fly window's Program and Verify buttons: the main window's commands.
#include "app/TProjFm.h"

void TProjFm::FlyProgButtClick() {
  // The fly window's buttons stay enabled during an operation; a click there
  // must not start another one under it.
  if (!OperationRunning()) ProgButtClick();
}

void TProjFm::FlyVerfButtClick() {
  if (!OperationRunning()) VerfButtClick();
}
