// The real main window on a controller in a temporary program directory. The
// start-up tick is held back so a test decides what happens.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "QtTestApp.h"
#include "TempDir.h"
#include "app/TProjFm.h"
#include "ui/MainWindow.h"
#include "ui/QtPlatform.h"
#include "ui/QtView.h"

struct MainWindowHarness {
  TempDir Dir;
  QtPlatform Platform;
  QtView View;
  std::unique_ptr<TProjFm> Fm;
  std::unique_ptr<MainWindow> Window;

  explicit MainWindowHarness(const TStringList& args = {}) {
    EnsureQApplication();
    Fm = std::make_unique<TProjFm>(View, Platform, Dir.Path, args);
    Fm->Timer1.SetEnabled(false);
    Window = std::make_unique<MainWindow>(*Fm);
    View.Attach(Window.get(), Fm.get());
    Platform.AfterEvent = [this] { Window->Sync(); };
  }
  // The shipped chip list on a Qelta-A board, with this chip selected.
  bool SelectShippedChip(const std::string& name) {
    std::filesystem::copy_file(QUENZIL_SOURCE_DIR "/data/chipinfo.cid", Dir.Path + "chipinfo.cid");
    Fm->SetProgramVersion(1, false);
    if (!Fm->CheckAndLoadChipData()) return false;
    Fm->Ctl.ChipSelect.ItemIndex = Fm->FindChipCBText(name);
    if (Fm->Ctl.ChipSelect.ItemIndex == -1) return false;
    Fm->PreSelectChip();
    return true;
  }
  ~MainWindowHarness() {
    Platform.AfterEvent = nullptr;
    Window.reset();
    Fm.reset();
  }
};
