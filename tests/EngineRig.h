// The engine with nothing of the window: a chip record, an image and
// configuration words of its own, a recording host, and the link to a
// simulated board on port 1.
#pragma once

#include <memory>
#include <string>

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

  // Runs an operation to its end; false when it did not come back to idle.
  template <typename Start>
  bool Run(Start start) {
    Host.Idle = false;
    start();
    return Platform.WaitFor([this] { return Host.Idle && Engine.Step() == TStep::Idle; });
  }
};
