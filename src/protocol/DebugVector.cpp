// Writing and reading the debug vector of 18F chips.
#include "app/TProjFm.h"
#include "image/HexDigits.h"
#include "protocol/WireProtocol.h"

void TProjFm::WriteDebugClick() {
  if (!CheckButtonsAllow(true)) return;
  const TModalResult result = View.ShowModal(DebugFm);
  DebugFm.FormClose();
  if (result != mrOk) return;
  if (View.MessageDlg("Code to be programmed into debug vector...\r\r" + DebugFm.DisplayText +
                          "\r\rTo program the DEBUG vector, the DEBUG option must have\r"
                          "been enabled in the fuses when the 18F452 chip was programmed.\r"
                          "The DEBUG location must be blank.\rCode protection must be disabled.\r\rProceed...",
                      mtConfirmation, mbYesNo) == mrYes)
    InitialiseProgrammerVariables(550);
}

void TProjFm::ReadDebugClick() {
  if (CheckButtonsAllow(true)) InitialiseProgrammerVariables(560);
}

void TProjFm::DebugVectorStep() {
  switch (FStep) {
    case 550:
      if (!RxExpect("V")) break;
      Ctl.StatusLabel.Caption = "QBasic vector write...";
      Send(WriteDebugCommand(DebugFm.Vector));
      FStep = 551;
      break;
    case 551: {
      if (!RxHolds(1)) break;
      const char answer = FRxBuffer[0];
      FRxBuffer.clear();
      Send(pcVoltagesOff);
      FStep = 500;
      Timer1.SetEnabled(false);
      Ctl.StatusLabel.Caption = "QBasic vector write result...";
      if (answer == 'Y') {
        View.MessageDlg("QBasic Vector programmed", mtInformation, mbOK);
      } else if (answer == 'N') {
        View.MessageDlg("ERROR: QBasic Vector not programmed", mtError, mbOK);
      } else {
        FRxError = true;
        break;
      }
      Timer1.SetEnabled(true);
      break;
    }
    case 560:
      if (!RxExpect("V")) break;
      Ctl.StatusLabel.Caption = "QBasic vector read...";
      Send(pcReadDebug);
      FStep = 561;
      break;
    case 561: {
      if (!RxHolds(4)) break;
      Send(pcVoltagesOff);
      FStep = 500;
      Timer1.SetEnabled(false);
      Ctl.StatusLabel.Caption = "QBasic vector read result...";
      std::string text = "Debug Vector\r\r0x";
      for (char byte : FRxBuffer) text += " " + MyIntToHex(static_cast<uint8_t>(byte), 2);
      View.MessageDlg(text, mtInformation, mbOK);
      Timer1.SetEnabled(true);
      // The four bytes stay: step 500 takes them with the board's next reply.
      break;
    }
  }
}
