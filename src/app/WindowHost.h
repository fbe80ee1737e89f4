// The window as the protocol engine sees it: status, progress, messages, the
// watchdog, and the few choices and actions of the window an operation needs.
#pragma once

#include "app/AutoProgramMenu.h"
#include "app/ProductionRun.h"
#include "app/TProjFm.h"
#include "protocol/WireProtocol.h"

// Carries each call of the protocol engine over to the TProjFm it was built with: texts and
// progress go to the controls, questions to the view, waits to the platform, and results to the
// form's own handlers. It holds nothing but a reference to the form, so the form must outlive it.
// OperationStarting clears the partly-written note and disables the buttons; ControlsToIdle
// enables the controls again, closes a production run and may set that note anew from the engine's
// outcome.
class TProjFm::THost : public TOperationHost {
 public:
  explicit THost(TProjFm& fm) : Fm(fm) {}

  // After a cancelled program run the chip's state outweighs the board's:
  // the note stays until the next operation.
  void ShowStatus(const std::string& text) override {
    Fm.Ctl.StatusLabel.Caption = Fm.FPartlyWritten ? kPartlyWrittenStatus : text;
  }
  void ShowAutoStatus(const std::string& text) override { Fm.SetAutoStatus(text); }
  void AutoChipDone(bool programmed, int chipsDone, int chipsFailed) override {
    // A failed chip leaves the label at the last success: after "Auto 3" a failure changes only
    // the counts below.
    if (programmed) Fm.Ctl.AutoLabel.Caption = "Auto " + std::to_string(chipsDone);
    Fm.ShowChipCounts(chipsDone, chipsFailed);
    Fm.EndProductionChip(programmed);
  }
  void SetProgress(int position) override { Fm.SetProgress(position); }
  void SetProgressMax(int max) override { Fm.SetProgressMax(max); }
  TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                          const std::string& detail) override {
    return Fm.View.MessageDlg(text, type, buttons, detail);
  }
  TModalResult Ask(TQuestion question, const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) override {
    return Fm.View.Ask(question, text, type, buttons);
  }
  void Repaint() override { Fm.View.Repaint(); }
  void Delay(int milliseconds) override { Fm.Platform.Delay(milliseconds); }
  void SetWatchdog(bool enabled) override { Fm.Timer1.SetEnabled(enabled); }
  bool WatchdogEnabled() const override { return Fm.Timer1.Enabled(); }

  void LockControls() override { Fm.DisableUserButtons(); }
  void OperationStarting() override {
    // The note of an earlier cancelled run has to go first: while FPartlyWritten is set,
    // ShowStatus puts that note in place of whatever text the new operation reports.
    Fm.ShowPartlyWritten(false);
    Fm.DisableUserButtons();
    Fm.PutSelectedChipInSimulatedSocket();
    Fm.FlyForm.ProgressBar1.Max = Fm.Ctl.ProgressBar1.Max;
  }
  void ControlsToIdle(bool showReady) override {
    TMainControls& c = Fm.Ctl;
    c.ChipSelect.Enabled = true;
    c.ButtonPanelEnabled = true;
    c.File1.Enabled = c.Programmer1.Enabled = c.Options1.Enabled = c.Help1.Enabled = true;
    SetOptionsBesideAutoProgram(c, true);
    c.ProgButt.Enabled = true;
    c.LoadButt.Enabled = true;
    // However automatic programming ends, the fly window gets its buttons
    // back, and a chip it was programming is logged.
    if (c.AutoProgram.Checked) Fm.EndAutoProgramDisplay();
    // Logging the chip under way comes before the reset below, which drops the run it belongs to.
    // Likewise the AutoProgram tick is cleared only after the test above has read it.
    Fm.EndProductionChip(Fm.Engine.ProgramComplete());
    Fm.FProductionRun.reset();
    c.AutoProgram.Checked = false;
    c.AutoLabel.Caption.clear();
    c.ICSPMode1.Enabled = true;
    Fm.OscCalFm.Panel1Enabled = true;
    if (showReady) ShowStatus("Ready");
    const TOutcome& outcome = Fm.Engine.Outcome();
    // Done after "Ready" is shown, so that for a cancelled run that had begun writing the note is
    // what remains.
    if (outcome.Kind == TOutcomeKind::Cancelled && outcome.PartlyWritten) Fm.ShowPartlyWritten(true);
  }
  void MatchBoardModel(int boardType) override { Fm.MatchBoardModel(boardType); }
  void OperationEnded(const TOutcome&) override { Fm.AfterOperation(); }
  bool OperationAborted() override { return Fm.AfterAbortedOperation(); }
  void BoardGreeted(const TOutcome&) override { Fm.AfterGreeting(); }
  // Automatic programming presses the Program button for each chip.
  void ChipInserted() override { Fm.ProgButtClick(); }
  void ProgrammingComplete(TProgramCheck check) override { Fm.AnnounceProgrammingComplete(check); }
  bool WindowClosed() const override { return Fm.FClosed; }
  bool CalibrationCheck() override { return Fm.CalibrationCheck(); }
  // A null idText leaves the ID field as it was; the code display is rebuilt in either case.
  void ImageRead(const std::string* idText, bool configurationRead) override {
    if (idText) Fm.FuseEditFM.IDedit.Text = *idText;
    if (configurationRead) {
      Fm.UpdateFuses();
      Fm.SetOscalFmValues(false);
    }
    Fm.CreateCodeData();
    Fm.DisplayCodeLines();
  }
  void ShowCalibrationValues(const std::string& oscal, const std::string& bandgap) override {
    Fm.OscCalFm.OscEdit.Text = oscal;
    Fm.OscCalFm.BGedit.Text = bandgap;
  }

 private:
  TProjFm& Fm;
};
