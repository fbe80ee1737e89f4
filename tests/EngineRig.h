// The engine with nothing of the window: a chip record, an image and
// configuration words of its own, a recording host, and the link to a
// simulated board on port 1.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ManualPlatform.h"
#include "RecordingHost.h"
#include "protocol/ProtocolEngine.h"
#include "sim/SimLine.h"
#include "sim/SimulatedBoard.h"

struct EngineRig {
  ManualPlatform Platform;
  std::shared_ptr<TSimulatedBoard> Board;
  TSerial Serial{Platform};
  TChipRecord Chip;
  TMemoryImage Image;
  TConfigWords Config;
  RecordingHost Host;
  TProtocolEngine Engine{Chip, Image, Config, Serial, Host};
  TOperationOptions Options;

  explicit EngineRig(int boardType = 1) : Board(std::make_shared<TSimulatedBoard>(boardType)) {
    Platform.Env["QUENZIL_COM1"] = "sim:" + std::to_string(boardType);
    Serial.SimulatedBoard = [this](int) { return std::make_unique<TSimLine>(Board); };
    Serial.OnRxData = [this] { Engine.Serial1RxData(); };
    Host.Engine = &Engine;
    Engine.SetBoardType(boardType);
  }
  ~EngineRig() { Serial.OnRxData = nullptr; }

  // Opens the port and resets the board; true once it has greeted.
  bool Connect() {
    Serial.SetPort(1);
    Serial.SetActive(true);
    if (!Serial.Active()) return false;
    Engine.ResetProgrammer();
    return Platform.WaitFor([this] { return Host.Greetings > 0; });
  }

  // Bytes handed over until nothing waits on the line, in the board or in the queue.
  bool Settle(int timeoutMs = 2000) {
    return Platform.WaitFor(
        [this] { return !Platform.Queue.HasPending() && Serial.RxWaiting() == 0 && Board->Quiet(); }, timeoutMs);
  }

  // Runs after the engine has handled each receive notification.
  void AfterEachNotification(const std::function<void()>& look) {
    Serial.OnRxData = [this, look] {
      Engine.Serial1RxData();
      look();
    };
  }

  void Change(const std::function<void(TSimBoard&)>& change) { Board->With(change); }
  TSimChip SimChip() {
    return Board->Look([](const TSimBoard& b) { return b.Chip; });
  }
  std::vector<std::string> Commands() {
    return Board->Look([](const TSimBoard& b) { return b.Commands; });
  }
  bool Sent(const std::string& command) {
    for (const std::string& c : Commands())
      if (c == command) return true;
    return false;
  }
  // The last n commands the board received.
  std::vector<std::string> LastCommands(size_t n) {
    const std::vector<std::string> all = Commands();
    return std::vector<std::string>(all.end() - static_cast<long>(std::min(n, all.size())), all.end());
  }

  // Runs an operation to its end; false when it did not come back to idle.
  template <typename Start>
  bool Run(Start start) {
    Host.Idle = false;
    start();
    return Platform.WaitFor([this] { return Host.Idle && Engine.Step() == TStep::Idle; });
  }
};
