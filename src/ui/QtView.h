// TView on Qt: message boxes, the dialogs, file dialogs, and the main window.
#pragma once

#include "base/TView.h"

class MainWindow;
class TProjFm;

class QtView : public TView {
 public:
  void Attach(MainWindow* window, TProjFm* fm) {
    FWindow = window;
    FFm = fm;
  }

  TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                          const std::string& detail) override;
  // No is the default of the questions whose Yes erases a chip.
  TModalResult Ask(TQuestion question, const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) override;
  TModalResult ShowModal(TForm& form) override;
  void ShowForm(TForm& form) override;
  void HideForm(TForm& form) override;
  bool OpenFileDialog(TFileDialog& dialog) override;
  bool SaveFileDialog(TFileDialog& dialog) override;
  void Repaint() override;
  void SetMainWindowState(TWindowState state) override;
  void SetMainWindowVisible(bool visible) override;
  void CloseMainWindow() override;

  // The program is asked to end: from now on every question is answered No
  // (Cancel where it has one) and every dialog Cancel without being shown,
  // and those open are closed so. True while one is still open or unwinding.
  bool RefuseQuestions();
  // A question, a dialog or a file chooser of ours is open.
  bool QuestionOpen() const { return FOpenQuestions > 0; }

 private:
  TModalResult ShowDialog(TForm& form);

  MainWindow* FWindow = nullptr;
  TProjFm* FFm = nullptr;
  bool FRefusing = false;
  int FOpenQuestions = 0;
  bool FDefaultNo = false;  // the question being asked erases a chip on Yes
};

// "\r" in the program's texts is a line break.
class QString;
QString DisplayText(const std::string& text);
// "Hex files (*.hex)|*.hex|All files|*" to Qt's "Hex files (*.hex);;All files (*)".
QString QtFilter(const std::string& filter);
