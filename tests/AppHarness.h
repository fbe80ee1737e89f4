// The controller with a fake view and a manual clock, in a program
// directory of its own.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "FakeView.h"
#include "ManualPlatform.h"
#include "TempDir.h"
#include "app/TProjFm.h"

struct AppHarness {
  TempDir Dir;
  FakeView View;
  ManualPlatform Platform;
  std::unique_ptr<TProjFm> Fm;

  // The manual platform shows no serial device and an empty environment, so
  // no test reaches a real port unless it names one.
  AppHarness() {
    // A program directory holds a chip list; tests that need another write their own.
    std::filesystem::copy_file(std::string(QUENZIL_TEST_DATA) + "/chipdb/one-chip.cid", Dir.Path + "chipinfo.cid");
  }
  AppHarness(const AppHarness&) = delete;
  AppHarness& operator=(const AppHarness&) = delete;

  // Port n opens target: a device path, or "sim" / "sim:<board type>".
  void UsePort(int n, const std::string& target) { Platform.Env["QUENZIL_COM" + std::to_string(n)] = target; }

  // Creates the controller with these arguments (the files must exist first).
  TProjFm& Create(const TStringList& args = {}) {
    Fm = std::make_unique<TProjFm>(View, Platform, Dir.Path, args);
    return *Fm;
  }
  // Creates the controller and runs the start-up tick.
  TProjFm& Start(const TStringList& args = {}) {
    Create(args);
    Platform.Advance(100);
    return *Fm;
  }
};
