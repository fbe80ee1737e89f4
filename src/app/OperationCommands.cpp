// The commands that start an operation of the protocol: the gate each
// passes, and what the engine shows through the window.
#include "app/TProjFm.h"
#include "app/WindowHost.h"

namespace {

// The configuration words the chip record counts, all still at their erased values.
bool FusesAreErased(const TProjFm& fm) {
  const int count = ConfigWordCount(fm.Chip.FFuseCount);
  for (int i = 1; i <= count; ++i)
    if (fm.Config.FFuse[i] != fm.Chip.FFuseBlank[i]) return false;
  return true;
}

// Core type code of the 12-bit chips that carry no chip ID.
constexpr int kCoreTypeWithoutChipId = 4;

}  // namespace

void TProjFm::SetProgress(int position) {
  Ctl.ProgressBar1.Position = position;
  FlyForm.ProgressBar1.Position = position;
  if (OnProgress) OnProgress();
}

void TProjFm::SetProgressMax(int max) {
  Ctl.ProgressBar1.Max = max;
  FlyForm.ProgressBar1.Max = max;
}

TOperationOptions TProjFm::OperationOptions() const {
  TOperationOptions options;
  options.ChipName = Ctl.ChipSelect.Text();
  options.Icsp = Ctl.ICSPMode1.Checked;
  options.IgnoreBlankCheck = Ctl.IgnoreBlankCheck1.Checked;
  options.VerifyAll = Ctl.VerifyAll1.Checked;
  options.AutoProgramming = Ctl.AutoProgram.Checked;
  options.IdText = FuseEditFM.IDedit.Text;
  options.DebugVector = DebugFm.Vector;
  return options;
}

void TProjFm::AfterOperation() {
  if (FQuitWhenDone) {
    if (!CloseAfterCommandLineRun()) Engine.ResetSerial(true);
  } else if (Ctl.AutoProgram.Checked) {
    Engine.AwaitChipRemoval();
  } else {
    Engine.ResetSerial(true);
  }
}

bool TProjFm::AfterAbortedOperation() { return FQuitWhenDone && CloseAfterCommandLineRun(); }

void TProjFm::AfterGreeting() {
  if (!FQuitWhenDone) return;
  // The board needs a moment after its greeting before it takes a request.
  Platform.Delay(1000);
  ProgButtClick();
}

void TProjFm::AnnounceProgrammingComplete(TProgramCheck check) {
  // A command-line run closes without a message, and automatic programming
  // goes on to the next chip; a chip without ROM says so even then.
  switch (check) {
    case TProgramCheck::Eeprom:
      if (!FQuitWhenDone) View.MessageDlg("Programming complete.", mtInformation, mbOK);
      break;
    case TProgramCheck::Configuration:
      if (!Ctl.AutoProgram.Checked && !FQuitWhenDone) View.MessageDlg("Programming complete.", mtInformation, mbOK);
      break;
    case TProgramCheck::Configuration16:
      if (Ctl.AutoProgram.Checked) break;
      Host->ShowStatus("Programming result...");
      View.Repaint();
      if (!FQuitWhenDone) View.MessageDlg("Programming complete", mtInformation, mbOK);
      break;
  }
}

bool TProjFm::CloseAfterCommandLineRun() {
  // The run is over either way, so no greeting starts programming again: not
  // when the user kept the window (and a changed image), and not when the
  // greeting after a cancel's reset arrives before the program has ended.
  FQuitWhenDone = false;
  // The chip's own calibration, put in by programming, is no change of the
  // IDE's file: no save question holds up the run.
  if (FCalibrationChangeOnly) Image.FDataChanged = false;
  return Close();
}

void TProjFm::Version1Click() { ProtocolVersion(); }

bool TProjFm::ProtocolVersion() {
  if (Engine.Step() != TStep::Idle) return false;
  FFailureWatch.Clear();
  Engine.StartProtocolQuery();
  return true;
}

void TProjFm::VerfButtClick() { Verify(); }

bool TProjFm::Verify() {
  if (!CheckButtonsAllow(true)) return false;
  if (Image.FRomData.empty() && Image.FEepromData.empty()) {
    Engine.SetOutcome(TOutcomeKind::NothingToDo);
    View.MessageDlg("Nothing to verify", mtInformation, mbOK);
    return false;
  }
  Ctl.ProgressBar1.Max = Chip.FRomSize;
  Engine.StartVerify(OperationOptions());
  return true;
}

void TProjFm::BlankButtClick() {
  if (!CheckButtonsAllow(true)) return;
  EraseFm.Echeck.Checked = true;
  EraseFm.Echip.Checked = false;
  PrepareBlankOrErase();
  // A flash chip may be erased instead: the dialog asks which.
  if (Chip.FFlashChip && View.ShowModal(EraseFm) != mrOk) return;
  if (Chip.FFlashChip && EraseFm.Echip.Checked)
    StartErase();
  else
    StartBlankCheck();
}

bool TProjFm::BlankCheck() {
  if (!CheckButtonsAllow(true)) return false;
  PrepareBlankOrErase();
  StartBlankCheck();
  return true;
}

bool TProjFm::Erase() {
  if (!CheckButtonsAllow(true)) return false;
  if (!Chip.FFlashChip) {
    Engine.SetOutcome(TOutcomeKind::Unsupported);
    return false;
  }
  PrepareBlankOrErase();
  return StartErase();
}

void TProjFm::PrepareBlankOrErase() { Ctl.ProgressBar1.Max = Chip.FRomSize; }

void TProjFm::StartBlankCheck() { Engine.StartBlankCheck(OperationOptions()); }

bool TProjFm::StartErase() {
  if (View.Ask(TQuestion::EraseChip, "This will totally erase the chip.\r\rDo you wish to continue?", mtConfirmation,
               mbYesNo) != mrYes)
    return false;
  Engine.StartErase(OperationOptions());
  return true;
}

void TProjFm::ProgButtClick() { Program(); }

bool TProjFm::Program() {
  Engine.ClearProgramComplete();
  // In command-line programming mode every way of stopping here ends the
  // program, so an IDE is never left waiting on a window nobody looks at.
  const auto stop = [this] {
    if (FQuitWhenDone) CloseAfterCommandLineRun();
    return false;
  };
  if (!CheckButtonsAllow(true)) return stop();
  if (Image.FRomData.empty() && Image.FEepromData.empty()) {
    Engine.SetOutcome(TOutcomeKind::NothingToDo);
    View.MessageDlg("Nothing to program", mtInformation, mbOK);
    return stop();
  }
  if (Ctl.AutoUpdateFiles1.Checked && !ReloadHexFiles()) return stop();
  if (!ConfirmProgramming()) return stop();
  if (!PrepareProductionChip()) return false;
  Ctl.ProgressBar1.Max = Chip.FRomSize;
  Engine.StartProgram(OperationOptions());
  return true;
}

bool TProjFm::ConfirmProgramming() {
  if (Chip.FCpWarn && View.Ask(TQuestion::CodeProtection,
                               "WARNING!\r\rThis device has code protection that cannot be erased.\rDo you wish to "
                               "continue?",
                               mtConfirmation, mbYesNo) != mrYes)
    return false;
  if (FusesAreErased(*this)) {
    const TModalResult answer =
        View.Ask(TQuestion::ErasedFuses,
                 "The FUSES are set to the default erased values.\r\rDo you wish to edit the fuses before programming?",
                 mtConfirmation, mbYesNoCancel);
    // Cancel in the editor the user asked for stops too: the chip would
    // otherwise get the erased fuses the question warned about.
    if (answer == mrCancel || (answer == mrYes && !FuseButtClick())) return false;
  }
  return CheckOscalValue();
}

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
  StartReading();
}

bool TProjFm::Read() {
  if (!CheckButtonsAllow(true)) return false;
  StartReading();
  return true;
}

void TProjFm::StartReading() {
  ResetCodeMemory(false, true);
  SetCaption();
  Ctl.ProgressBar1.Max = Chip.FRomSize;
  Engine.StartRead(OperationOptions());
}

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
    Engine.StartDebugVector(OperationOptions(), true);
}

void TProjFm::ReadDebugClick() {
  if (CheckButtonsAllow(true)) Engine.StartDebugVector(OperationOptions(), false);
}

void TProjFm::ReadChipID1Click() { ChipInformation(); }

bool TProjFm::ChipInformation() {
  if (!CheckButtonsAllow(true)) return false;
  if (Chip.FChipId == 0xFFFF || Chip.FCoreType == kCoreTypeWithoutChipId) {
    Engine.SetOutcome(TOutcomeKind::Unsupported);
    View.MessageDlg("Chip ID is not supported for this device.", mtInformation, mbOK);
    return false;
  }
  Engine.StartChipInformation(OperationOptions());
  return true;
}

void TProjFm::CanButtClick() { Cancel(); }

void TProjFm::Cancel() {
  if (Ctl.AutoProgram.Checked) {
    // Ended by the reset at once: the outcome says what it cut short.
    Engine.SetOutcome(TOutcomeKind::Cancelled);
    Engine.ResetProgrammer();
  } else {
    Engine.Cancel();
  }
}

void TProjFm::ShowPartlyWritten(bool shown) {
  if (shown == FPartlyWritten) return;
  FPartlyWritten = shown;
  Ctl.StatusLabel.Caption = shown ? kPartlyWrittenStatus : "";
  // The fly window's status line shows otherwise only during automatic programming.
  FlyForm.StatusLabel.Caption = shown ? kPartlyWrittenStatus : "";
  FlyForm.StatusLabel.Visible = shown || Ctl.AutoProgram.Checked;
}
