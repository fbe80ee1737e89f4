// Stand-ins for the operations still to come: the program, verify, blank,
// chip information, debug vector and automatic programming commands, and the
// calibration dialog's fill after a read.
#include "app/TProjFm.h"
#include "protocol/WireProtocol.h"

// Command-line programming (step 0) calls this until programming lands.
void TProjFm::ProgButtClick() {}

// Until programming lands: a blank check for programming ends there.
void TProjFm::ProgrammingDecision(const std::string&) {
  Send(pcQuit);
  FStep = 501;
}
