// Reading a chip into the memory image: ROM, then EEPROM, then the ID and
// configuration words from the block the handshake already read.
#include "app/TProjFm.h"
#include "image/HexDigits.h"
#include "protocol/WireProtocol.h"

namespace {

std::string IdText(const std::string& block, int digits) {
  std::string text;
  for (int i = 1; i <= digits; ++i) text += DecToASCII(IdLocation(block, i));
  return text;
}

}  // namespace

void TProjFm::ReadButtClick() {
  if (!CheckButtonsAllow(true)) return;
  if (Image.FDataChanged) {
    TModalResult answer =
        View.MessageDlg("Data file has changed.\r\rDo you wish to save it?", mtConfirmation, mbYesNoCancel);
    if (answer == mrCancel) return;
    if (answer == mrYes) {
      SaveButtClick();
      if (Image.FDataChanged) return;  // not saved after all: keep the data
    }
  }
  ResetCodeMemory(false, true);
  SetCaption();
  Ctl.ProgressBar1.Max = Chip.FRomSize;
  InitialiseProgrammerVariables(50);
}

void TProjFm::ReadStep() {
  switch (FStep) {
    case 50:
      if (RxExpect("V")) {
        Ctl.StatusLabel.Caption = "Reading ROM...";
        Send(pcReadRom);
        FStep = 51;
      }
      break;
    case 51: {
      // The board sends whole blocks of 8 words; a partial block waits.
      if (FRxBuffer.size() < kReadBlockSize || CancellationPoint()) break;
      size_t at = 0;
      for (; FRxBuffer.size() - at >= kReadBlockSize; at += kReadBlockSize, FTransferCount += 8)
        for (size_t i = at; i < at + kReadBlockSize; i += 2)
          Image.FRomData.push_back(
              std::to_string(RomWord(static_cast<uint8_t>(FRxBuffer[i]), static_cast<uint8_t>(FRxBuffer[i + 1]))));
      FRxBuffer.erase(0, at);
      SetProgress(FTransferCount);
      if (FTransferCount < Chip.FRomSize) break;
      if (Chip.FEepromSize == 0) {
        Send(pcVoltagesOff);
        FStep = 60;
      } else {
        Send(CycleOrEcho(Chip.FRomBlank));
        SetProgress(0);
        SetProgressMax(Chip.FEepromSize);
        FTransferCount = 0;
        FStep = 52;
      }
      FRxBuffer.clear();  // bytes after the last whole block are not ROM
      break;
    }
    case 52:
      if (RxExpect("V")) {
        Ctl.StatusLabel.Caption = "Reading EEPROM...";
        Send(pcReadEeprom);
        FStep = 53;
      }
      break;
    case 53: {
      if (FRxBuffer.size() < kReadBlockSize || CancellationPoint()) break;
      size_t at = 0;
      for (; FRxBuffer.size() - at >= kReadBlockSize; at += kReadBlockSize, FTransferCount += kReadBlockSize)
        for (size_t i = at; i < at + kReadBlockSize; ++i)
          Image.FEepromData.push_back(std::to_string(static_cast<uint8_t>(FRxBuffer[i])));
      FRxBuffer.erase(0, at);
      SetProgress(FTransferCount);
      if (FTransferCount < Chip.FEepromSize) break;
      Send(pcVoltagesOff);
      if (Chip.FRomSize == 0) {
        // No ROM: the ID and configuration keep their erased values.
        Image.FDataChanged = true;
        CreateCodeData();
        DisplayCodeLines();
        FStep = 500;
      } else {
        FStep = 60;
      }
      FRxBuffer.clear();
      break;
    }
    case 60:
      TakeIdAndConfiguration();
      break;
  }
}

void TProjFm::TakeIdAndConfiguration() {
  Image.FDataChanged = true;
  if (Chip.FRomBlank == kBlank12) {
    // Core type 12 keeps its ID after the ROM too; load and save treat it so.
    if (Chip.FIdAfterRom || Chip.FCoreType == 12) FuseEditFM.IDedit.Text = IdText(FConfigBlock, 4);
    Config.FFuse[1] = ConfigBlockWord(FConfigBlock, 1);
    UpdateFuses1214();
  } else if (Chip.FRomBlank == kBlank14) {
    FuseEditFM.IDedit.Text = IdText(FConfigBlock, 4);
    for (int n = 1; n <= 3; ++n) Config.FFuse[n] = ConfigBlockWord(FConfigBlock, n);
    UpdateFuses1214();
  } else if (Chip.FRomBlank == kBlank16) {
    FuseEditFM.IDedit.Text = IdText(FConfigBlock, 8);
    for (int n = 1; n <= 7; ++n) Config.FFuse[n] = ConfigBlockWord(FConfigBlock, n);
    UpdateFuses16();
  }
  Timer1.SetEnabled(false);
  SetOscalFmValues(false);
  CreateCodeData();
  DisplayCodeLines();
  Timer1.SetEnabled(true);
  FRxBuffer.clear();
  Send(pcQuit);
  FStep = 501;
}
