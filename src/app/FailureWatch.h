// The view the controller shows through: it hands everything on to the front
// end's view and keeps the first error shown since an operation began, which
// is the failure that operation reports as its message.
#pragma once

#include <string>

#include "base/TView.h"

class TFailureWatch : public TView {
 public:
  explicit TFailureWatch(TView& view) : FView(view) {}

  // An operation begins: nothing has failed yet.
  void Clear() { FFailure.clear(); }
  const std::string& Failure() const { return FFailure; }

  TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                          const std::string& detail = std::string()) override {
    if (type == mtError && FFailure.empty()) FFailure = text;
    return FView.MessageDlg(text, type, buttons, detail);
  }
  TModalResult Ask(TQuestion question, const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) override {
    return FView.Ask(question, text, type, buttons);
  }
  TModalResult ShowModal(TForm& form) override { return FView.ShowModal(form); }
  void ShowForm(TForm& form) override { FView.ShowForm(form); }
  void HideForm(TForm& form) override { FView.HideForm(form); }
  bool OpenFileDialog(TFileDialog& dialog) override { return FView.OpenFileDialog(dialog); }
  bool SaveFileDialog(TFileDialog& dialog) override { return FView.SaveFileDialog(dialog); }
  void Repaint() override { FView.Repaint(); }
  void SetMainWindowState(TWindowState state) override { FView.SetMainWindowState(state); }
  void SetMainWindowVisible(bool visible) override { FView.SetMainWindowVisible(visible); }
  void CloseMainWindow() override { FView.CloseMainWindow(); }

 private:
  TView& FView;
  std::string FFailure;
};
