// Stand-ins for the operations still to come: the program, verify, blank,
// chip information, debug vector and automatic programming commands, and the
// calibration dialog's fill after a read.
#include "app/TProjFm.h"
#include "protocol/WireProtocol.h"

// Command-line programming (step 0) calls this until programming lands.
void TProjFm::ProgButtClick() {}
void TProjFm::VerfButtClick() {}
void TProjFm::BlankButtClick() {}

// Until the calibration dialog lands: nothing to fill.
void TProjFm::SetOscalFmValues(bool) {}
