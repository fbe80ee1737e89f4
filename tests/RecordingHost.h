// A host for the engine alone: it records what the engine shows and tells,
// answers questions as it is told, and decides what follows an operation as
// the window does outside automatic programming and command-line runs.
#pragma once

#include <string>
#include <vector>

#include "protocol/ProtocolEngine.h"

struct RecordingHost : TOperationHost {
  std::vector<std::string> Statuses;
  std::vector<std::string> Messages;
  std::vector<TMsgDlgType> MessageTypes;
  // The status shown when each message came up.
  std::vector<std::string> StatusAtMessage;
  std::vector<TQuestion> Questions;
  std::vector<std::string> IdsRead;
  std::vector<TProgramCheck> Completions;
  std::vector<TOutcome> Ended;
  int Greetings = 0;
  int Progress = 0;
  int ProgressMax = 0;
  std::vector<int> Positions;  // every progress position shown, in order
  std::vector<int> Delays;
  bool Watchdog = false;
  bool Idle = false;
  bool ReadyShown = false;  // the last return to idle showed "Ready"
  // The answer to every question; an OK-only message is always acknowledged.
  TModalResult Answer = mrNo;
  // Set once the engine exists: the end of an operation returns it to idle.
  TProtocolEngine* Engine = nullptr;

  void ShowStatus(const std::string& text) override { Statuses.push_back(text); }
  void ShowAutoStatus(const std::string& text) override { Statuses.push_back(text); }
  void AutoChipDone(bool, int, int) override {}
  void SetProgress(int position) override {
    Progress = position;
    Positions.push_back(position);
  }
  void SetProgressMax(int max) override { ProgressMax = max; }
  TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                          const std::string&) override {
    Messages.push_back(text);
    MessageTypes.push_back(type);
    StatusAtMessage.push_back(Statuses.empty() ? std::string() : Statuses.back());
    return buttons == mbOK ? mrOk : Answer;
  }
  TModalResult Ask(TQuestion question, const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) override {
    Questions.push_back(question);
    return MessageDlg(text, type, buttons, std::string());
  }
  void Repaint() override {}
  void Delay(int ms) override { Delays.push_back(ms); }
  void SetWatchdog(bool enabled) override { Watchdog = enabled; }
  bool WatchdogEnabled() const override { return Watchdog; }
  void LockControls() override { Idle = false; }
  void OperationStarting() override { Idle = false; }
  void ControlsToIdle(bool showReady) override {
    Idle = true;
    ReadyShown = showReady;
  }
  void MatchBoardModel(int) override {}
  void OperationEnded(const TOutcome& outcome) override {
    Ended.push_back(outcome);
    if (Engine) Engine->ResetSerial(true);
  }
  bool OperationAborted() override { return false; }
  void BoardGreeted(const TOutcome&) override { ++Greetings; }
  void ChipInserted() override {}
  void ProgrammingComplete(TProgramCheck check) override { Completions.push_back(check); }
  bool WindowClosed() const override { return false; }
  bool CalibrationCheck() override { return true; }
  void ImageRead(const std::string* idText, bool) override { IdsRead.push_back(idText ? *idText : "-"); }
  void ShowCalibrationValues(const std::string&, const std::string&) override {}
};
