// The controller's view on a console: messages go to standard error (a "\r"
// is a line break); a question is answered by its own option or by
// --yes/--no, asked on the terminal, handed to the parent process of a run on
// several boards, or left unanswered. The command line runs the controller's
// operations, which show no dialog: one that comes anyway is cancelled.
#pragma once

#include <functional>
#include <string>

#include "base/TView.h"
#include "cli/CliOptions.h"

class ConsoleView : public TView {
 public:
  ConsoleView(const TCliOptions& options, bool stdinIsTerminal);
  ~ConsoleView() override;
  ConsoleView(const ConsoleView&) = delete;
  ConsoleView& operator=(const ConsoleView&) = delete;

  // A question came that nobody could answer, and the option that answers it.
  bool Unanswered = false;
  std::string UnansweredOption;
  // Called before a message is printed (the progress bar clears its line).
  std::function<void()> BeforeOutput;
  // Called when an error is shown: the phase running stopped there.
  std::function<void()> OnError;
  std::function<void()> OnRepaint;
  // A question the command answers itself (its own confirmation): returns
  // mrNone to leave it to the policy.
  std::function<TModalResult(TQuestion question)> OwnAnswer;

  TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                          const std::string& detail = std::string()) override;
  TModalResult Ask(TQuestion question, const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) override;
  TModalResult ShowModal(TForm&) override { return mrCancel; }
  void ShowForm(TForm&) override {}
  void HideForm(TForm&) override {}
  bool OpenFileDialog(TFileDialog&) override { return false; }
  bool SaveFileDialog(TFileDialog&) override { return false; }
  void Repaint() override {
    if (OnRepaint) OnRepaint();
  }
  void SetMainWindowState(TWindowState) override {}
  void SetMainWindowVisible(bool) override {}
  void CloseMainWindow() override {}

  // A question without an answer of its own can still be asked.
  bool CanAsk() const { return FTerminal; }
  // "\r" as line breaks; other control characters (a file name or a quoted
  // line of a file may hold escape sequences) shown as "?".
  static std::string Lines(const std::string& text);
  // One line: every control character shown as "?" (names, labels).
  static std::string Printable(const std::string& text);

 private:
  TModalResult Ask(const std::string& text, TMsgDlgButtons buttons);
  TModalResult AskTerminal(const std::string& text, TMsgDlgButtons buttons);
  TModalResult AskParent(const std::string& text, TMsgDlgButtons buttons);
  void Print(const std::string& text);

  const TCliOptions& FOptions;
  bool FTerminal;
  int FTty = -1;                           // the controlling terminal, where questions are asked
  TQuestion FQuestion = TQuestion::Other;  // the question being asked
};
