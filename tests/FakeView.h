// A view for tests: records every message and answers from a script.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "base/TView.h"

class FakeView : public TView {
 public:
  struct Message {
    std::string Text;
    TMsgDlgType Type;
    TMsgDlgButtons Buttons;
    std::string Detail;
  };
  std::vector<Message> Messages;
  // Answers to questions in order; when empty: mrOk for OK boxes, mrYes otherwise.
  std::deque<TModalResult> Answers;
  // Called for every message as it is shown (e.g. to check state at that moment).
  std::function<void(const Message&)> OnMessage;

  // Dialogs: the handler plays the user's part and returns the modal result.
  std::function<TModalResult(TForm&)> OnShowModal;
  std::vector<std::string> ShownDialogs;
  std::vector<TForm*> ShownForms;
  std::vector<TForm*> HiddenForms;

  std::function<bool(TFileDialog&)> OnOpenFile;
  std::function<bool(TFileDialog&)> OnSaveFile;
  std::vector<TFileDialog> FileDialogs;

  int Repaints = 0;
  bool Closed = false;
  TWindowState WindowState = wsNormal;
  bool MainVisible = true;

  TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                          const std::string& detail) override {
    Messages.push_back({text, type, buttons, detail});
    if (OnMessage) OnMessage(Messages.back());
    if (!Answers.empty()) {
      TModalResult r = Answers.front();
      Answers.pop_front();
      return r;
    }
    return buttons == mbOK ? mrOk : mrYes;
  }
  TModalResult ShowModal(TForm& form) override {
    ShownDialogs.push_back(typeid(form).name());
    return OnShowModal ? OnShowModal(form) : mrCancel;
  }
  void ShowForm(TForm& form) override { ShownForms.push_back(&form); }
  void HideForm(TForm& form) override { HiddenForms.push_back(&form); }
  bool OpenFileDialog(TFileDialog& dialog) override {
    FileDialogs.push_back(dialog);
    return OnOpenFile ? OnOpenFile(dialog) : false;
  }
  bool SaveFileDialog(TFileDialog& dialog) override {
    FileDialogs.push_back(dialog);
    return OnSaveFile ? OnSaveFile(dialog) : false;
  }
  void Repaint() override { ++Repaints; }
  void SetMainWindowState(TWindowState state) override { WindowState = state; }
  void SetMainWindowVisible(bool visible) override { MainVisible = visible; }
  void CloseMainWindow() override { Closed = true; }

  // Texts of all messages shown so far.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const Message& m : Messages) texts.push_back(m.Text);
    return texts;
  }
  bool Shown(const std::string& text) const {
    for (const Message& m : Messages)
      if (m.Text == text) return true;
    return false;
  }
};
