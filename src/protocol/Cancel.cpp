// Ctrl+C of the command line: the operation ends at once, whatever its step.
#include "protocol/ProtocolEngine.h"

void TProtocolEngine::CancelAnyStep() {
  if (FStep == TStep::Idle && !Host.WatchdogEnabled()) return;  // idle: nothing to end
  // As at a cancellation point, but at once: a board that keeps a step
  // waiting must not keep the user waiting too.
  SetOutcome(TOutcomeKind::Cancelled);
  ResetSerial(true);
  ResetProgrammer();
}
