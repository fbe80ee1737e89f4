// Erasing a flash chip from the Blank command. A bulk erase clears the
// factory calibration word and bandgap bits too, so they are written back
// from the configuration block the handshake read before the erase.
#include "protocol/ProtocolEngine.h"
#include "protocol/WireProtocol.h"

void TProtocolEngine::EraseStep() {
  switch (FStep) {
    case TStep::Erase:
      if (!RxExpect("V")) break;
      Host.ShowStatus("Erasing...");
      Send(pcErase);
      if (Chip.FRomSize == 0) {
        Host.SetProgressMax(Chip.FEepromSize);
        FStep = TStep::EraseEepromProgress;
      } else {
        FStep = Chip.FCalWord ? TStep::EraseCycleVoltages : TStep::EraseResult;
      }
      break;
    case TStep::EraseCycleVoltages:
      if (RxExpect("Y")) {
        Send(pcCycleVoltages);
        FStep = TStep::EraseWriteCalibration;
      }
      break;
    case TStep::EraseWriteCalibration:
      if (!RxExpect("V")) break;
      if (Chip.FCoreType == 12)
        Send(WriteCalibration2Command(CalibrationBlockWord(FConfigBlock), ConfigBlockWord(FConfigBlock, 2)));
      else
        Send(WriteCalibrationCommand(CalibrationBlockWord(FConfigBlock),
                                     RestoredConfigWord1(Chip.FFuseBlank[1], ConfigBlockWord(FConfigBlock, 1))));
      FStep = TStep::EraseResult;
      break;
    case TStep::EraseResult: {
      const char reply = FRxBuffer.size() == 1 ? FRxBuffer[0] : '\0';
      if (reply != 'C' && reply != 'F' && reply != 'Y') {
        FRxError = true;
        break;
      }
      Host.SetWatchdog(false);
      Host.ShowStatus("Erase result...");
      Send(pcVoltagesOff);
      SetOutcome(reply == 'Y' ? TOutcomeKind::Completed : TOutcomeKind::WriteFailure, reply == 'C'   ? "calibration"
                                                                                      : reply == 'F' ? "bandgap"
                                                                                                     : "");
      if (reply == 'C')
        Host.MessageDlg(
            std::string("Error writing new Calibration") + ((Chip.FProgramFlags & 0x02) != 0 ? " and BandGap" : ""),
            mtError, mbOK);
      else if (reply == 'F')
        Host.MessageDlg("Error writing new BandGap", mtError, mbOK);
      else
        Host.MessageDlg("Chip has been erased", mtInformation, mbOK);
      FRxBuffer.clear();
      Host.SetWatchdog(true);
      FStep = TStep::EndReply;
      break;
    }
    case TStep::EraseEepromProgress:
      // Progress bytes may arrive together, and with the verdict; a "C" for
      // every 256 locations at most, since more would never end the erase.
      while (FRxBuffer[0] == 'C' && FTransferCount < Chip.FEepromSize) {
        FRxBuffer.erase(0, 1);
        FTransferCount += 256;
        Host.SetProgress(FTransferCount);
        if (FRxBuffer.empty()) return;
      }
      if (RxExpect("Y")) {
        Send(std::string{pcEcho, 'Y'});
        Host.SetProgress(0);
        FStep = TStep::EraseResult;
      }
      break;
    default:
      break;
  }
}
