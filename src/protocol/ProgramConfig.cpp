// Programming the ID and configuration words, then reading them back to
// check them. 12- and 14-bit cores write both in one command; 16-bit cores
// write the ID first and the configuration words after the verify pass, since
// code protection in them would hide the ROM from that pass.
#include "protocol/ProtocolEngine.h"
#include "protocol/VerifyChecks.h"
#include "protocol/WireProtocol.h"

void TProtocolEngine::ConfigStep() {
  switch (FStep) {
    case 406:
      if (!RxExpect("V")) break;
      Send(ProgramConfigCommand(Host.IdText(), Config.FFuse));
      if (IsSixteenBitCore(Chip.FRomBlank)) {
        Host.ShowStatus("Programming ID...");
        FStep = 430;
      } else {
        Host.ShowStatus("Programming config...");
        FStep = 407;
      }
      break;
    case 407:
      // Whatever the board answers, the words are written: read them back.
      FRxBuffer.clear();
      Send(pcVoltagesOff);
      FStep = 408;
      break;
    case 408:
      if (RxHolds(1)) {
        FRxBuffer.clear();
        Send(pcVoltagesOn);
        FStep = 409;
      }
      break;
    case 409:
    case 432:
    case 453:
      if (RxExpect("V")) {
        Send(pcReadConfig);
        ++FStep;
      }
      break;
    case 410:
      if (!RxHolds(kConfigReplySize)) break;
      if (FRxBuffer[0] != 'C') {
        FRxError = true;
        break;
      }
      Send(pcVoltagesOff);
      FConfigBlock = FRxBuffer.substr(1);
      FRxBuffer.clear();
      FStep = 411;
      break;
    case 411:
      if (RxExpect("v")) ConfigResult();
      break;
    case 430:
      FRxBuffer.clear();
      Send(pcVoltagesOff);
      FStep = 431;
      break;
    case 431:
    case 452:
      if (RxExpect("v")) {
        Send(pcVoltagesOn);
        ++FStep;
      }
      break;
    case 433:
      if (!RxHolds(kConfigReplySize)) break;
      if (FRxBuffer[0] != 'C') {
        FRxError = true;
        break;
      }
      FConfigBlock = FRxBuffer.substr(1);
      FRxBuffer.clear();
      Send(OnOrEcho(Chip.FRomBlank));
      FFusesPending = true;
      // The verify pass starts at word 0, whichever path led here.
      FTransferCount = 0;
      Host.SetProgress(0);
      Host.SetProgressMax(Chip.FRomSize);
      FStep = 100;
      break;
    case 451:
      if (RxExpect("Y")) {
        Send(pcVoltagesOff);
        FStep = 452;
      }
      break;
    case 454:
      if (!RxHolds(kConfigReplySize)) break;
      if (FRxBuffer[0] != 'C') {
        FRxError = true;
        break;
      }
      FuseResult16();
      break;
  }
}

void TProtocolEngine::ConfigResult() {
  Send(pcQuit);
  FStep = 501;
  Host.ShowStatus("Programming result...");
  Host.SetWatchdog(false);
  Host.SetProgress(0);
  if (IdCheckFailed()) return;
  if (FuseCheckFailed()) {
    Host.SetWatchdog(true);
    return;
  }
  FProgramComplete = true;
  SetOutcome(TOutcomeKind::Completed);
  if (!Host.AutoProgramming() && !FQuitWhenDone) Host.MessageDlg("Programming complete.", mtInformation, mbOK);
  Host.SetWatchdog(true);
}

void TProtocolEngine::FuseResult16() {
  // The block stays in the buffer: step 500 takes it with the next reply.
  FRxBuffer.erase(0, 1);
  Host.SetWatchdog(false);
  Send(pcVoltagesOff);
  FStep = 500;
  Host.SetProgress(0);
  const TFuseDifference d = FuseDifference(kBlank16, Chip.FFuseCount, FRxBuffer, Config.FFuse);
  if (!d.Message.empty()) {
    SetOutcome(TOutcomeKind::Difference, "configuration", d.Address, d.Expected, d.Found);
    Host.MessageDlg(d.Message, mtError, mbOK);
  } else {
    FProgramComplete = true;
    SetOutcome(TOutcomeKind::Completed);
    if (!Host.AutoProgramming()) {
      Host.ShowStatus("Programming result...");
      Host.Repaint();
      if (!FQuitWhenDone) Host.MessageDlg("Programming complete", mtInformation, mbOK);
    }
  }
  Host.SetWatchdog(true);
}
