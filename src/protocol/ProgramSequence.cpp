// Programming a chip: the Program command's checks, the decision after the
// blank check, the erase of a flash chip that is not blank, and ROM and
// EEPROM programming with the EEPROM read-back.
#include "app/TProjFm.h"
#include "config/CalibrationWord.h"
#include "image/HexDigits.h"
#include "protocol/VerifyChecks.h"
#include "protocol/WireProtocol.h"

namespace {

// The configuration words the chip record counts, all still at their erased values.
bool FusesAreErased(const TProjFm& fm) {
  const int count = fm.Chip.FFuseCount == 1 ? 1 : fm.Chip.FFuseCount == 2 ? 2 : 7;
  for (int i = 1; i <= count; ++i)
    if (fm.Config.FFuse[i] != fm.Chip.FFuseBlank[i]) return false;
  return true;
}

// An image cell as a number; a cell the image does not hold is sent (and so
// expected back) as the erased value.
int CellOr(const TStringList& cells, int index, int blank) {
  return index >= 0 && index < static_cast<int>(cells.size()) ? CellValue(cells[index]) : blank;
}

// A short image (a read cut off, kept on purpose) does not reach the
// calibration word: the chip's own is written back there, never the blank.
int RomWordToSend(const TProjFm& fm, int address) {
  if (fm.Chip.FCalWord && address == fm.Chip.FRomSize - 1 && !fm.HasOscalWord()) return ChipCalibrationWord(fm);
  return CellOr(fm.Image.FRomData, address, fm.Chip.FRomBlank);
}

}  // namespace

void TProjFm::ProgButtClick() {
  FProgramComplete = false;
  // In command-line programming mode every way of stopping here ends the
  // program, so an IDE is never left waiting on a window nobody looks at.
  const auto stop = [this] {
    if (FQuitWhenDone) CloseAfterCommandLineRun();
  };
  if (!CheckButtonsAllow(true)) return stop();
  if (Image.FRomData.empty() && Image.FEepromData.empty()) {
    View.MessageDlg("Nothing to program", mtInformation, mbOK);
    return stop();
  }
  if (Ctl.AutoUpdateFiles1.Checked && !ReloadHexFiles()) return stop();
  if (Chip.FCpWarn &&
      View.MessageDlg("WARNING!\r\rThis device has code protection that cannot be erased.\rDo you wish to "
                      "continue?",
                      mtConfirmation, mbYesNo) != mrYes)
    return stop();
  if (FusesAreErased(*this)) {
    const TModalResult answer = View.MessageDlg(
        "The FUSES are set to the default erased values.\r\rDo you wish to edit the fuses before programming?",
        mtConfirmation, mbYesNoCancel);
    // Cancel in the editor the user asked for stops too: the chip would
    // otherwise get the erased fuses the question warned about.
    if (answer == mrCancel || (answer == mrYes && !FuseButtClick())) return stop();
  }
  if (!CheckOscalValue()) return stop();
  SetProgrammingDataSize();
  Ctl.ProgressBar1.Max = Chip.FRomSize;
  InitialiseProgrammerVariables(200);
  FNextStep = Chip.FRomSize != 0 && FRomProgramSize != 0 ? 400 : 402;
}

void TProjFm::ProgrammingDecision(const std::string& blankText) {
  const auto quit = [this] {
    Send(pcQuit);
    FStep = 501;
  };
  if (Chip.FCalWord && !CalibrationCheck()) return quit();
  if (FBlankResult != 0 && !Ctl.IgnoreBlankCheck1.Checked &&
      View.MessageDlg(
          blankText + "\r\r" +
              (Chip.FFlashChip ? "Continue to erase and program this chip?" : "Continue to program this chip?"),
          mtConfirmation, mbYesNo) != mrYes)
    return quit();
  // A flash chip that holds anything is erased first.
  FStep = FBlankResult != 0 && Chip.FFlashChip ? 205 : FNextStep;
  Send(OnOrEcho(Chip.FRomBlank));
}

void TProjFm::ProgramStep() {
  switch (FStep) {
    case 205:
      if (RxExpect("V")) {
        Ctl.StatusLabel.Caption = "Erasing...";
        Send(pcErase);
        FStep = 206;
      }
      break;
    case 206:
      // A chip without ROM reports progress while its EEPROM is cleared.
      if (FRxBuffer == "C") {
        FRxBuffer.clear();
        FTransferCount += 256;
        SetProgress(FTransferCount);
      } else if (RxExpect("Y")) {
        Send(CycleOrEcho(Chip.FRomBlank));
        FStep = FNextStep;
      }
      break;
    case 400:
      if (RxHolds(1) && RxExpect("V")) {
        Send(ProgramRomCommand(FRomProgramSize));
        SetProgress(0);
        SetProgressMax(FRomProgramSize);
        Ctl.StatusLabel.Caption = "Programming ROM...";
        FTransferCount = 0;
        FStep = 401;
      }
      break;
    case 401:
      if (!CancellationPoint()) RomRequest();
      break;
    case 402:
      if (RxHolds(1) && RxExpect("V")) {
        Send(ProgramEepromCommand(FEepromProgramSize));
        Ctl.StatusLabel.Caption = "Programming EEPROM...";
        SetProgress(0);
        SetProgressMax(FEepromProgramSize);
        FTransferCount = 0;
        FStep = 403;
      }
      break;
    case 403:
      if (RxHolds(1) && !CancellationPoint()) EepromRequest();
      break;
    case 404:
      if (RxExpect("V")) {
        Ctl.StatusLabel.Caption = "Verifying EEPROM...";
        Send(pcReadEeprom);
        FStep = 405;
      }
      break;
    case 405:
      if (FRxBuffer.size() >= kReadBlockSize && !CancellationPoint()) EepromReadBack();
      break;
    default:
      ConfigStep();
      break;
  }
}

void TProjFm::RomRequest() {
  // Each reply has its length; a failure report may come in pieces through a
  // USB adapter, and whatever goes past a reply can never be taken.
  const size_t length = FRxBuffer[0] == 'N' ? 5 : 1;
  if (FRxBuffer.size() < length) return;
  if (FRxBuffer.size() > length) {
    FRxError = true;
    return;
  }
  switch (FRxBuffer[0]) {
    case 'Y': {
      // A board that asks for more than was announced would never finish.
      if (FTransferCount >= FRomProgramSize) {
        FRxError = true;
        break;
      }
      std::string block;
      for (int i = 0; i < kProgramRomBlockWords; ++i, ++FTransferCount)
        block += HighFirst(RomWordToSend(*this, FTransferCount));
      Send(block);
      FRxBuffer.clear();
      SetProgress(FTransferCount);
      break;
    }
    case 'N': {
      SetProgress(0);
      Timer1.SetEnabled(false);
      Send(pcVoltagesOff);
      Ctl.StatusLabel.Caption = "Programming error...";
      const auto byte = [this](int i) { return static_cast<uint8_t>(FRxBuffer[i]); };
      const int address = RomWord(byte(1), byte(2)) - 1;
      const int read = RomWord(byte(3), byte(4));
      FRxBuffer.clear();
      View.MessageDlg("ROM programming error at address 0x" + Hex4(address) + "\r\rGood  0x" +
                          Hex4(CellOr(Image.FRomData, address, Chip.FRomBlank)) + "\rBad 0x" + Hex4(read),
                      mtError, mbOK);
      Timer1.SetEnabled(true);
      FStep = 500;
      break;
    }
    case 'P':
      SetProgress(0);
      FRxBuffer.clear();
      Send(CycleOrEcho(Chip.FRomBlank));
      FStep = Chip.FEepromSize == 0 ? 406 : 402;
      break;
    default:
      FRxError = true;
  }
}

void TProjFm::EepromRequest() {
  if (FRxBuffer == "Y") {
    // A board that asks for more than was announced would never finish.
    if (FTransferCount >= FEepromProgramSize) {
      FRxError = true;
      return;
    }
    std::string pair(2, '\0');
    if (FTransferCount < FEepromProgramSize)
      for (int i = 0; i < 2; ++i) pair[i] = static_cast<char>(CellOr(Image.FEepromData, FTransferCount + i, 0xFF));
    Send(pair);
    FRxBuffer.clear();
    FTransferCount += 2;
    SetProgress(FTransferCount);
    return;
  }
  if (FRxBuffer[0] != 'P') {
    FRxError = true;
    return;
  }
  SetProgress(0);
  FTransferCount = 0;
  FRxBuffer.clear();
  if (IsSixteenBitCore(Chip.FRomBlank)) {
    Send(OnOrEcho(Chip.FRomBlank));
    FStep = 406;
  } else if (Chip.FCoreType == 10) {
    // This core takes its ID and configuration only after a full verify.
    Send(pcCycleVoltages);
    FConfigAfterVerify = true;
    SetProgressMax(Chip.FRomSize);
    FStep = 100;
  } else {
    Send(pcCycleVoltages);
    FStep = 404;
  }
}

void TProjFm::EepromReadBack() {
  size_t at = 0;
  for (; FRxBuffer.size() - at >= kReadBlockSize; at += kReadBlockSize) {
    for (size_t i = at; i < at + kReadBlockSize && FTransferCount < Chip.FEepromSize; ++i, ++FTransferCount) {
      const int read = static_cast<uint8_t>(FRxBuffer[i]);
      const int expected = CellOr(Image.FEepromData, FTransferCount, 0xFF);
      if (read == expected) continue;
      Send(pcQuit);
      Ctl.StatusLabel.Caption = "Verify result...";
      Timer1.SetEnabled(false);
      SetProgress(0);
      View.MessageDlg(
          "EEPROM error at 0x" + Hex4(FTransferCount) + "\r\rGood 0x" + Hex2(expected) + "\rBad 0x" + Hex2(read),
          mtError, mbOK);
      Timer1.SetEnabled(true);
      FRxBuffer.clear();
      FStep = 500;
      return;
    }
  }
  FRxBuffer.erase(0, at);
  SetProgress(FTransferCount);
  if (FTransferCount < Chip.FEepromSize) return;
  FRxBuffer.clear();
  if (Chip.FRomSize != 0) {
    Send(pcCycleVoltages);
    FStep = 406;
    return;
  }
  // A chip without ROM has nothing more to program.
  Send(pcVoltagesOff);
  Timer1.SetEnabled(false);
  Ctl.StatusLabel.Caption = "Programming result...";
  View.Repaint();
  SetProgress(0);
  FProgramComplete = true;
  if (!FQuitWhenDone) View.MessageDlg("Programming complete.", mtInformation, mbOK);
  Ctl.StatusLabel.Caption = "Ready";
  Timer1.SetEnabled(true);
  FStep = 500;
}
