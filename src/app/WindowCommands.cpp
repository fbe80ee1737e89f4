// The fly window, the IDE launch, help, About and the option toggles.
#include "app/HelpSections.h"
#include "app/TProjFm.h"
#include "base/FileUtils.h"

void TProjFm::FlyWindow1Click() {
  Ctl.MainWindowVisible = false;
  View.SetMainWindowVisible(false);
  FlyForm.StatusLabel.Caption.clear();
  FlyForm.Visible = true;
  View.ShowForm(FlyForm);
}

void TProjFm::FlyFormClose() {
  FlyForm.FActivated = false;
  FlyForm.Visible = false;
  View.HideForm(FlyForm);
  Ctl.MainWindowVisible = true;
  View.SetMainWindowVisible(true);
}

void TProjFm::Start1Click() {
  // The file checked is the file started: a relative name is made full here,
  // or the launcher would look it up on PATH and may start another program.
  const std::string path = ExpandFileName(Settings.FMplabPath);
  if (!path.empty() && path[0] == '/' && IsExecutableFile(path)) {
    if (Platform.ShellOpen(path)) FlyWindow1Click();
  } else if (!FStartupPending) {
    View.MessageDlg("The path for this file is invalid", mtError, mbOK);
  }
}

void TProjFm::Path1Click() {
  TFileDialog dialog;
  dialog.Title = "Set MPLAB Path";
  // Any program will do: no extension is added or required.
  dialog.FileMustExist = true;
  if (!View.OpenFileDialog(dialog)) return;
  if (IsExecutableFile(dialog.FileName)) {
    Settings.FMplabPath = ExpandFileName(dialog.FileName);
    Ctl.Path1.Checked = true;
  } else {
    View.MessageDlg("The path for this file is invalid", mtError, mbOK);
    Ctl.Path1.Checked = false;
  }
}

void TProjFm::Contents1Click() {
  if (Timer1.Enabled()) return;
  Platform.ShowHelp(HelpSection::Contents);
}

void TProjFm::HelpButtClick(const std::string& section) { Platform.ShowHelp(section); }

void TProjFm::About1Click() {
  // Short designations of the board models; the Quenzil board itself has none.
  static const char* const kDesignation[] = {"VRN", "QA", "     ", "DRV", "ZML", "HRV"};
  int type = Engine.BoardType() < 0 ? 0 : (Engine.BoardType() > 5 ? 5 : Engine.BoardType());
  View.MessageDlg(std::string("      ") + kDesignation[type] + " Quenzil Programmer \r\rRe.1.30 \r\r", mtInformation,
                  mbOK);
}

void TProjFm::IgnoreBlankCheck1Click() { Ctl.IgnoreBlankCheck1.Checked = !Ctl.IgnoreBlankCheck1.Checked; }

void TProjFm::VerifyAll1Click() { Ctl.VerifyAll1.Checked = !Ctl.VerifyAll1.Checked; }

void TProjFm::ICSPMode1Click() {
  if (!IsChipSelected()) return;
  Ctl.ICSPMode1.Checked = !Ctl.ICSPMode1.Checked;
  if (Ctl.ICSPMode1.Checked) {
    Ctl.ICSPLabel.Caption = "ICSP";
    if (Ctl.AutoProgram.Checked)
      View.MessageDlg("Auto Program Mode may not work correctly when ICSP is enabled.", mtInformation, mbOK);
  } else {
    Ctl.ICSPLabel.Caption.clear();
  }
  DrawTheSocket();
}

void TProjFm::EepLineModeClick() {
  Ctl.EepLineMode.Checked = !Ctl.EepLineMode.Checked;
  // Nothing reloaded (Cancel at the save question, a failed load): the image
  // still follows the old setting, and so does the tick.
  if (!ReloadHexFiles() && Ctl.ChipSelect.ItemIndex != -1 && !Image.FHexFiles.empty())
    Ctl.EepLineMode.Checked = !Ctl.EepLineMode.Checked;
}

void TProjFm::Exit1Click() { Close(); }
