// Verifying the chip against the memory image: ROM, then EEPROM, then the ID
// and configuration words from the block the handshake read. Programming
// reuses the pass (FConfigAfterVerify, FFusesPending).
#include "app/TProjFm.h"
#include "config/CalibrationWord.h"
#include "image/HexDigits.h"
#include "protocol/VerifyChecks.h"
#include "protocol/WireProtocol.h"

namespace {

// An image cell's value; a location the image does not hold reads as erased.
int Expected(const TStringList& data, int address, int blank) {
  return address < static_cast<int>(data.size()) ? CellValue(data[static_cast<size_t>(address)]) : blank;
}

}  // namespace

void TProjFm::VerfButtClick() {
  if (!CheckButtonsAllow(true)) return;
  if (Image.FRomData.empty() && Image.FEepromData.empty()) {
    View.MessageDlg("Nothing to verify", mtInformation, mbOK);
    return;
  }
  Ctl.ProgressBar1.Max = Chip.FRomSize;
  InitialiseProgrammerVariables(100);
}

// The first difference of a pass ends the operation with its message.
static void ReportDifference(TProjFm& fm, const std::string& message) {
  fm.Send(pcVoltagesOff);
  fm.Ctl.StatusLabel.Caption = "Verify result...";
  fm.Timer1.SetEnabled(false);
  fm.SetProgress(0);
  fm.View.MessageDlg(message, mtError, mbOK);
  fm.Timer1.SetEnabled(true);
  fm.FRxBuffer.clear();
  fm.FStep = 500;
}

void TProjFm::VerifyStep() {
  switch (FStep) {
    case 100:
      if (RxExpect("V")) {
        Ctl.StatusLabel.Caption = "Verifying ROM...";
        Send(pcReadRom);
        FStep = 101;
      }
      break;
    case 101: {
      // The board sends whole blocks of 8 words; a partial block waits.
      if (FRxBuffer.size() < kReadBlockSize || CancellationPoint()) break;
      size_t at = 0;
      for (; FRxBuffer.size() - at >= kReadBlockSize; at += kReadBlockSize)
        for (size_t i = at; i < at + kReadBlockSize; i += 2, ++FTransferCount) {
          // Words of the last block beyond the chip are not compared.
          if (FTransferCount >= Chip.FRomSize) continue;
          const int read = RomWord(static_cast<uint8_t>(FRxBuffer[i]), static_cast<uint8_t>(FRxBuffer[i + 1]));
          // The calibration word is compared as programming placed it, so a
          // verify from the file agrees with what programming did.
          const int expected = Chip.FCalWord && FTransferCount == Chip.FRomSize - 1
                                   ? ProgrammedCalibrationWord(*this)
                                   : Expected(Image.FRomData, FTransferCount, Chip.FRomBlank);
          if (read != expected) {
            ReportDifference(*this, "ROM error at 0x" + Hex4(FTransferCount) + "\r" + "\r" + "Good 0x" +
                                        Hex4(expected) + "\r" + "Bad 0x" + Hex4(read));
            return;
          }
        }
      FRxBuffer.erase(0, at);
      SetProgress(FTransferCount);
      if (FTransferCount < Chip.FRomSize) break;
      SetProgress(0);
      if (Chip.FEepromSize == 0 && FConfigAfterVerify) {
        // Without EEPROM the ROM pass is the whole verify before the configuration.
        Send(pcCycleVoltages);
        FStep = 406;
      } else if (Chip.FEepromSize == 0) {
        // The configuration words still to come need the voltages on.
        Send(FFusesPending ? std::string{pcEcho, 'v'} : std::string(1, pcVoltagesOff));
        FStep = 110;
      } else {
        Send(CycleOrEcho(Chip.FRomBlank));
        FTransferCount = 0;
        SetProgressMax(Chip.FEepromSize);
        FStep = 102;
      }
      FRxBuffer.clear();  // bytes after the last whole block are not ROM
      break;
    }
    case 102:
      if (RxExpect("V")) {
        Ctl.StatusLabel.Caption = "Verifying EEPROM...";
        Send(pcReadEeprom);
        FStep = 103;
      }
      break;
    case 103: {
      if (FRxBuffer.size() < kReadBlockSize || CancellationPoint()) break;
      size_t at = 0;
      for (; FRxBuffer.size() - at >= kReadBlockSize; at += kReadBlockSize)
        for (size_t i = at; i < at + kReadBlockSize; ++i, ++FTransferCount) {
          if (FTransferCount >= Chip.FEepromSize) continue;
          const int read = static_cast<uint8_t>(FRxBuffer[i]);
          const int expected = Expected(Image.FEepromData, FTransferCount, 0xFF);
          if (read != expected) {
            ReportDifference(*this, "EEPROM error at 0x" + Hex4(FTransferCount) + "\r" + "\r" + "Good 0x" +
                                        Hex2(expected) + "\r" + "Bad 0x" + Hex2(read));
            return;
          }
        }
      FRxBuffer.erase(0, at);
      SetProgress(FTransferCount);
      if (FTransferCount < Chip.FEepromSize) break;
      if (FConfigAfterVerify) {
        Send(pcCycleVoltages);
        FStep = 406;
      } else {
        Send(FFusesPending ? std::string{pcEcho, 'v'} : std::string(1, pcVoltagesOff));
        FStep = 110;
      }
      FRxBuffer.clear();
      break;
    }
    case 110:
      if (!RxExpect("v")) break;
      if (!FFusesPending) {
        Send(pcQuit);
        FStep = 501;
        Ctl.StatusLabel.Caption = "Verify result...";
      }
      Timer1.SetEnabled(false);
      SetProgress(0);
      if ((Chip.FIdAfterRom || Chip.FRomBlank == kBlank14 || Chip.FRomBlank == kBlank16) && IdCheckFailed()) break;
      if (FFusesPending) {
        // A 16-bit core's configuration words follow the verified ROM.
        Send(ProgramFusesCommand(Config.FFuse));
        Timer1.SetEnabled(true);
        Ctl.StatusLabel.Caption = "Programming Fuse...";
        FStep = 451;
        break;
      }
      if (!FuseCheckFailed()) View.MessageDlg("Data verified", mtInformation, mbOK);
      Timer1.SetEnabled(true);
      break;
  }
}

bool TProjFm::IdCheckFailed() {
  const std::string message = IdErrorMessage(FuseEditFM.IDedit.Text, FConfigBlock);
  if (message.empty()) return false;
  Send(pcVoltagesOff);
  Timer1.SetEnabled(false);
  SetProgress(0);
  View.MessageDlg(message, mtError, mbOK);
  Timer1.SetEnabled(true);
  FRxBuffer.clear();
  FStep = 500;
  return true;
}

bool TProjFm::FuseCheckFailed() {
  const std::string message = FuseErrorMessage(Chip.FRomBlank, Chip.FFuseCount, FConfigBlock, Config.FFuse);
  if (message.empty()) return false;
  View.MessageDlg(message, mtError, mbOK);
  return true;
}
