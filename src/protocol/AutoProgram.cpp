// Automatic programming: the board waits for a chip, the program programs
// it, the board waits for its removal, and round again until stopped.
#include "protocol/ProtocolEngine.h"
#include "protocol/WireProtocol.h"

// The board waits for a chip to go in or come out: nothing is being written.
bool TProtocolEngine::WaitingForChip() const {
  return FStep == TStep::WaitInsertAck || FStep == TStep::WaitInsertion || FStep == TStep::WaitRemoveAck ||
         FStep == TStep::WaitRemoval;
}

void TProtocolEngine::StartAutoProgram(const TOperationOptions& options) {
  FOptions = options;
  FAutoChipsDone = FAutoChipsFailed = 0;
  Send(std::string(pcWaitInsert));
  FStep = TStep::WaitInsertAck;
  Host.SetWatchdog(true);
}

void TProtocolEngine::AwaitChipRemoval() {
  Send(std::string(pcWaitRemove));
  FStep = TStep::WaitRemoveAck;
}

void TProtocolEngine::AutoProgramStep() {
  switch (FStep) {
    case TStep::WaitInsertAck:
      // "PA" may come in pieces, and with the "Y" of a chip already there.
      if (!RxTakePrefix("PA")) break;
      // A chip may take the user any time: no watchdog while the board waits.
      Host.SetWatchdog(false);
      Host.ShowAutoStatus("Waiting for chip insertion...");
      FStep = TStep::WaitInsertion;
      if (FRxBuffer.empty()) break;
      [[fallthrough]];
    case TStep::WaitInsertion:
      if (!RxExpect("Y")) break;
      Host.SetWatchdog(false);
      // Let the chip settle in the socket before it is powered.
      Host.Delay(200);
      Host.ChipInserted();
      break;
    case TStep::WaitRemoveAck:
      if (!RxTakePrefix("PA")) break;
      Host.SetWatchdog(false);
      // A bench counts the chips it has made, good and bad; one the user
      // chose not to program is neither.
      if (!FChipSkipped) ++(FProgramComplete ? FAutoChipsDone : FAutoChipsFailed);
      Host.AutoChipDone(FProgramComplete, FAutoChipsDone, FAutoChipsFailed);
      Host.ShowAutoStatus("Waiting for chip removal...");
      FStep = TStep::WaitRemoval;
      if (FRxBuffer.empty()) break;
      [[fallthrough]];
    case TStep::WaitRemoval:
      if (!RxExpect("Y")) break;
      Host.SetWatchdog(false);
      Host.Delay(200);
      Send(std::string(pcWaitInsert));
      Host.SetWatchdog(true);
      FStep = TStep::WaitInsertAck;
      break;
    default:
      break;
  }
}

void TProtocolEngine::Serial1Error() {
  // Only the waits for a chip to go in or out run without a watchdog.
  if (Serial1.DeviceFault().empty() || Host.WatchdogEnabled() ||
      (FStep != TStep::WaitInsertion && FStep != TStep::WaitRemoval))
    return;
  FTimerTicks = 0;
  Host.SetWatchdog(true);
}
