// Writing and reading the debug vector of 18F chips.
#include "image/HexDigits.h"
#include "protocol/ProtocolEngine.h"
#include "protocol/WireProtocol.h"

// Holds two separate exchanges, one writing and one reading. ChipIdCheck enters either at its
// first step after sending the voltage command, hence the V expected first; both finish through
// EndReply.
void TProtocolEngine::DebugVectorStep() {
  switch (FStep) {
    case TStep::WriteDebugVector:
      if (!RxExpect("V")) break;
      Host.ShowStatus("QBasic vector write...");
      Send(WriteDebugCommand(FOptions.DebugVector));
      FStep = TStep::DebugVectorWritten;
      break;
    case TStep::DebugVectorWritten: {
      if (!RxHolds(1)) break;
      const char answer = FRxBuffer[0];
      FRxBuffer.clear();
      // The voltages go off before any dialog opens, so the chip does not stay powered while the
      // user reads; the board's reply is left to EndReply.
      Send(pcVoltagesOff);
      FStep = TStep::EndReply;
      Host.SetWatchdog(false);
      Host.ShowStatus("QBasic vector write result...");
      if (answer == 'Y') {
        SetOutcome(TOutcomeKind::Completed);
        Host.MessageDlg("QBasic Vector programmed", mtInformation, mbOK);
      } else if (answer == 'N') {
        SetOutcome(TOutcomeKind::WriteFailure, "debug vector");
        Host.MessageDlg("ERROR: QBasic Vector not programmed", mtError, mbOK);
      } else {
        // Serial1RxData passes this flag to HandleDataError, whose reset starts the watchdog again
        // unless the host ends the run, so this path skips the restart below.
        FRxError = true;
        break;
      }
      Host.SetWatchdog(true);
      break;
    }
    case TStep::ReadDebugVector:
      if (!RxExpect("V")) break;
      Host.ShowStatus("QBasic vector read...");
      Send(pcReadDebug);
      FStep = TStep::DebugVectorRead;
      break;
    case TStep::DebugVectorRead: {
      if (!RxHolds(4)) break;
      Send(pcVoltagesOff);
      FStep = TStep::EndReply;
      Host.SetWatchdog(false);
      Host.ShowStatus("QBasic vector read result...");
      std::string text = "Debug Vector\r\r0x";
      // The cast keeps bytes from 0x80 up from turning negative where char is signed: 0x28 and
      // 0xF0 read as "28 F0".
      for (char byte : FRxBuffer) text += " " + MyIntToHex(static_cast<uint8_t>(byte), 2);
      SetOutcome(TOutcomeKind::Completed);
      FOutcome.Value = text;
      Host.MessageDlg(text, mtInformation, mbOK);
      Host.SetWatchdog(true);
      // The four bytes stay: step 500 takes them with the board's next reply.
      break;
    }
    default:
      break;
  }
}
