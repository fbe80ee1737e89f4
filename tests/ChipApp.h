// The controller with the shipped chip list and one chip selected, loading
// and saving files as the user does.
#pragma once

#include <filesystem>
#include <string>

#include "AppHarness.h"

struct ChipApp : AppHarness {
  TProjFm* fm = nullptr;
  explicit ChipApp(const std::string& chip) {
    std::filesystem::copy_file(std::string(QUENZIL_SOURCE_DIR) + "/data/chipinfo.cid", Dir.Path + "chipinfo.cid",
                               std::filesystem::copy_options::overwrite_existing);
    fm = &Start();
    fm->Ctl.ChipSelect.ItemIndex = fm->FindChipCBText(chip);
    if (fm->Ctl.ChipSelect.ItemIndex >= 0) fm->ChipSelectChange();
    View.Messages.clear();
  }
  // Commands leave the process in the program directory, which goes with
  // the harness: come back to where the test started.
  ~ChipApp() { std::filesystem::current_path(StartDir); }
  const std::filesystem::path StartDir = std::filesystem::current_path();

  bool Load(const std::string& path) {
    fm->Image.FHexFiles = {path};
    return fm->LoadMultipleHexFiles();
  }
  bool Save(const std::string& path) {
    View.OnSaveFile = [path](TFileDialog& d) {
      d.FileName = path;
      return true;
    };
    fm->SaveButtClick();
    return View.Messages.empty() && fm->Image.FHexFiles == TStringList{path};
  }
};
