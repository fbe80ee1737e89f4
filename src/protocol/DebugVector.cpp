// Writing and reading the debug vector of 18F chips.
#include "image/HexDigits.h"
#include "protocol/ProtocolEngine.h"
#include "protocol/WireProtocol.h"

void TProtocolEngine::DebugVectorStep() {
  switch (FStep) {
    case 550:
      if (!RxExpect("V")) break;
      Host.ShowStatus("QBasic vector write...");
      Send(WriteDebugCommand(Host.DebugVector()));
      FStep = 551;
      break;
    case 551: {
      if (!RxHolds(1)) break;
      const char answer = FRxBuffer[0];
      FRxBuffer.clear();
      Send(pcVoltagesOff);
      FStep = 500;
      Host.SetWatchdog(false);
      Host.ShowStatus("QBasic vector write result...");
      if (answer == 'Y') {
        SetOutcome(TOutcomeKind::Completed);
        Host.MessageDlg("QBasic Vector programmed", mtInformation, mbOK);
      } else if (answer == 'N') {
        SetOutcome(TOutcomeKind::WriteFailure, "debug vector");
        Host.MessageDlg("ERROR: QBasic Vector not programmed", mtError, mbOK);
      } else {
        FRxError = true;
        break;
      }
      Host.SetWatchdog(true);
      break;
    }
    case 560:
      if (!RxExpect("V")) break;
      Host.ShowStatus("QBasic vector read...");
      Send(pcReadDebug);
      FStep = 561;
      break;
    case 561: {
      if (!RxHolds(4)) break;
      Send(pcVoltagesOff);
      FStep = 500;
      Host.SetWatchdog(false);
      Host.ShowStatus("QBasic vector read result...");
      std::string text = "Debug Vector\r\r0x";
      for (char byte : FRxBuffer) text += " " + MyIntToHex(static_cast<uint8_t>(byte), 2);
      SetOutcome(TOutcomeKind::Completed);
      Outcome.Value = text;
      Host.MessageDlg(text, mtInformation, mbOK);
      Host.SetWatchdog(true);
      // The four bytes stay: step 500 takes them with the board's next reply.
      break;
    }
  }
}
