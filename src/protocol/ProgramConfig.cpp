// Programming the ID and configuration words, then reading them back to
// check them. 12- and 14-bit cores write both in one command; 16-bit cores
// write the ID first and the configuration words after the verify pass, since
// code protection in them would hide the ROM from that pass.
#include <algorithm>

#include "protocol/BlankCheck.h"
#include "protocol/ProtocolEngine.h"
#include "protocol/VerifyChecks.h"
#include "protocol/WireProtocol.h"

void TProtocolEngine::ConfigStep() {
  switch (FStep) {
    case TStep::ProgramConfig:
      if (!RxExpect("V")) break;
      Send(ProgramConfigCommand(FOptions.IdText, Config.FFuse));
      if (Chip.Family() == TCoreFamily::Bit16) {
        Host.ShowStatus("Programming ID...");
        FStep = TStep::Id16Written;
      } else {
        Host.ShowStatus("Programming config...");
        FStep = TStep::ConfigWritten;
      }
      break;
    case TStep::ConfigWritten:
      // Whatever the board answers, the words are written: read them back.
      FRxBuffer.clear();
      Send(pcVoltagesOff);
      FStep = TStep::ConfigPowerOff;
      break;
    case TStep::ConfigPowerOff:
      if (RxHolds(1)) {
        FRxBuffer.clear();
        Send(pcVoltagesOn);
        FStep = TStep::ConfigReadRequest;
      }
      break;
    case TStep::ConfigReadRequest:
    case TStep::Id16ReadRequest:
    case TStep::Fuses16ReadRequest:
      if (RxExpect("V")) {
        Send(pcReadConfig);
        FStep = NextStep(FStep);
      }
      break;
    case TStep::ConfigRead:
      if (!RxHolds(kConfigReplySize)) break;
      if (FRxBuffer[0] != 'C') {
        FRxError = true;
        break;
      }
      Send(pcVoltagesOff);
      FConfigBlock = FRxBuffer.substr(1);
      FRxBuffer.clear();
      FStep = TStep::ConfigResult;
      break;
    case TStep::ConfigResult:
      if (RxExpect("v")) ConfigResult();
      break;
    case TStep::Id16Written:
      FRxBuffer.clear();
      Send(pcVoltagesOff);
      FStep = TStep::Id16PowerOff;
      break;
    case TStep::Id16PowerOff:
    case TStep::Fuses16PowerOff:
      if (RxExpect("v")) {
        Send(pcVoltagesOn);
        FStep = NextStep(FStep);
      }
      break;
    case TStep::Id16Read:
      if (!RxHolds(kConfigReplySize)) break;
      if (FRxBuffer[0] != 'C') {
        FRxError = true;
        break;
      }
      FConfigBlock = FRxBuffer.substr(1);
      FRxBuffer.clear();
      StartVerifyPass16();
      break;
    case TStep::Id16Restart:
      // At the prompt again: the board is told the chip once more, with only
      // the words to read back, and the handshake runs as every operation's.
      if (RxHolds(1) && RxExpect("Q")) {
        Send(InitialiseCommand(Chip, FOptions.Icsp, FVerifyRomSize));
        FVerifyRestart = true;
        FStep = TStep::HandshakeInitialise;
      }
      break;
    case TStep::Fuses16Written:
      if (RxExpect("Y")) {
        Send(pcVoltagesOff);
        FStep = TStep::Fuses16PowerOff;
      }
      break;
    case TStep::Fuses16Read:
      if (!RxHolds(kConfigReplySize)) break;
      if (FRxBuffer[0] != 'C') {
        FRxError = true;
        break;
      }
      FuseResult16();
      break;
    default:
      break;
  }
}

void TProtocolEngine::StartVerifyPass16() {
  FFusesPending = true;
  // The verify pass starts at word 0, whichever path led here.
  FTransferCount = 0;
  FVerifyRomSize = RomWordsToVerify();
  Host.SetProgress(0);
  Host.SetProgressMax(FVerifyRomSize);
  if (FVerifyRomSize < Chip.FRomSize) {
    // pcReadRom has no count: the board sends as many words as pcInitialise
    // told it. Quit, initialise again with the shorter count, then run the
    // handshake and the verify pass as a Verify command would.
    Send(pcQuit);
    FStep = TStep::Id16Restart;
    return;
  }
  Send(OnOrEcho(Chip.FRomBlank));
  FStep = TStep::VerifyRom;
}

int TProtocolEngine::RomWordsToVerify() const {
  // The rest of the ROM is blank because the blank check found it so or the
  // erase made it so. Skipping the check, or going on with a used chip that
  // cannot be erased, leaves nothing to vouch for it.
  const bool restBlank = !FOptions.IgnoreBlankCheck && ((FBlankResult & kRomUsed) == 0 || Chip.FFlashChip);
  if (FOptions.VerifyAll || !restBlank) return Chip.FRomSize;
  // Never a count of 0: to the board that is a chip without ROM.
  return std::min(Chip.FRomSize, std::max(FRomProgramSize, kRomProgramUnit));
}

void TProtocolEngine::ConfigResult() {
  Send(pcQuit);
  FStep = TStep::EndQuit;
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
  Host.ProgrammingComplete(TProgramCheck::Configuration);
  Host.SetWatchdog(true);
}

void TProtocolEngine::FuseResult16() {
  // The block stays in the buffer: step 500 takes it with the next reply.
  FRxBuffer.erase(0, 1);
  Host.SetWatchdog(false);
  Send(pcVoltagesOff);
  FStep = TStep::EndReply;
  Host.SetProgress(0);
  const TFuseDifference d = FuseDifference(kBlank16, Chip.FFuseCount, FRxBuffer, Config.FFuse);
  if (!d.Message.empty()) {
    SetOutcome(TOutcomeKind::Difference, "configuration", d.Address, d.Expected, d.Found);
    Host.MessageDlg(d.Message, mtError, mbOK);
  } else {
    FProgramComplete = true;
    SetOutcome(TOutcomeKind::Completed);
    Host.ProgrammingComplete(TProgramCheck::Configuration16);
  }
  Host.SetWatchdog(true);
}
