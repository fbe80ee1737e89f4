// Automatic programming: the board waits for a chip, the program programs
// it, the board waits for its removal, and round again until stopped.
#include "protocol/ProtocolEngine.h"
#include "protocol/WireProtocol.h"

// The board waits for a chip to go in or come out: nothing is being written.
bool TProtocolEngine::WaitingForChip() const { return FStep == 600 || FStep == 601 || FStep == 502 || FStep == 503; }

void TProtocolEngine::StartAutoProgram() {
  Send(std::string(pcWaitInsert));
  FStep = 600;
  Host.SetWatchdog(true);
}

void TProtocolEngine::AutoProgramStep() {
  switch (FStep) {
    case 600:
      // "PA" may come in pieces, and with the "Y" of a chip already there.
      if (!RxTakePrefix("PA")) break;
      // A chip may take the user any time: no watchdog while the board waits.
      Host.SetWatchdog(false);
      Host.ShowAutoStatus("Waiting for chip insertion...");
      FStep = 601;
      if (FRxBuffer.empty()) break;
      [[fallthrough]];
    case 601:
      if (!RxExpect("Y")) break;
      Host.SetWatchdog(false);
      // Let the chip settle in the socket before it is powered.
      Host.Delay(200);
      Host.ProgramChip();
      break;
    case 502:
      if (!RxTakePrefix("PA")) break;
      Host.SetWatchdog(false);
      // A bench counts the chips it has made, good and bad; one the user
      // chose not to program is neither.
      if (!FChipSkipped) ++(FProgramComplete ? FAutoChipsDone : FAutoChipsFailed);
      Host.AutoChipDone(FProgramComplete, FAutoChipsDone, FAutoChipsFailed);
      Host.ShowAutoStatus("Waiting for chip removal...");
      FStep = 503;
      if (FRxBuffer.empty()) break;
      [[fallthrough]];
    case 503:
      if (!RxExpect("Y")) break;
      Host.SetWatchdog(false);
      Host.Delay(200);
      Send(std::string(pcWaitInsert));
      Host.SetWatchdog(true);
      FStep = 600;
      break;
  }
}

void TProtocolEngine::Serial1Error() {
  // Only the waits for a chip to go in or out run without a watchdog.
  if (Serial1.DeviceFault().empty() || Host.WatchdogEnabled() || (FStep != 601 && FStep != 503)) return;
  FTimerTicks = 0;
  Host.SetWatchdog(true);
}
