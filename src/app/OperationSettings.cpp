// The settings and the connection as the operations' callers reach them.
#include "app/TProjFm.h"

void TProjFm::SetResetPolarity(bool positive) {
  Ctl.Positive1.Checked = positive;
  Ctl.Negative1.Checked = !positive;
}

bool TProjFm::BoardConnected() const {
  // The greeting leaves no outcome yet: its status says it came.
  const std::string& status = Ctl.StatusLabel.Caption;
  const std::string connected = " board connected";
  return status.size() >= connected.size() &&
         status.compare(status.size() - connected.size(), connected.size(), connected) == 0;
}
