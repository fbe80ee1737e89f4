// The controller with a fake view and a manual clock, in a program
// directory of its own.
#pragma once

#include <cstdlib>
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

  // No test may reach a real serial device: every port number names a device
  // that does not exist, unless the test chose a target before (or through
  // UsePort). The choices are forgotten with the harness.
  AppHarness() {
    // A program directory holds a chip list; tests that need another write their own.
    std::filesystem::copy_file(std::string(QUENZIL_TEST_DATA) + "/chipdb/one-chip.cid", Dir.Path + "chipinfo.cid");
    for (int n = 1; n <= 9; ++n) setenv(PortVariable(n).c_str(), (Dir.Path + "no-such-port").c_str(), 0);
  }
  ~AppHarness() {
    Fm.reset();
    for (int n = 1; n <= 9; ++n) unsetenv(PortVariable(n).c_str());
  }
  AppHarness(const AppHarness&) = delete;
  AppHarness& operator=(const AppHarness&) = delete;

  static std::string PortVariable(int n) { return "QUENZIL_COM" + std::to_string(n); }
  // Port n opens target: a device path, or "sim" / "sim:<board type>".
  void UsePort(int n, const std::string& target) { setenv(PortVariable(n).c_str(), target.c_str(), 1); }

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
