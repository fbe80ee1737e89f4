// The controller with a fake view and a manual clock, in a program
// directory of its own.
#pragma once

#include <memory>

#include "FakeView.h"
#include "ManualPlatform.h"
#include "TempDir.h"
#include "app/TProjFm.h"

struct AppHarness {
  TempDir Dir;
  FakeView View;
  ManualPlatform Platform;
  std::unique_ptr<TProjFm> Fm;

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
