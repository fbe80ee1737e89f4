// The settings and the connection as the operations' callers reach them.
#include "app/TProjFm.h"

void TProjFm::SetResetPolarity(bool positive) {
  Ctl.Positive1.Checked = positive;
  Ctl.Negative1.Checked = !positive;
}

bool TProjFm::BoardConnected() const {
  // The greeting leaves the board type in the outcome; a reset clears it.
  return Engine.Outcome().BoardType >= 0;
}
