// The fields of a file open or save dialog, as the controller sets them.
#pragma once

#include <string>

#include "base/VclTypes.h"

struct TFileDialog {
  std::string Title;
  std::string Filter;  // "Hex files (*.hex)|*.hex|All files (*.*)|*.*"
  int FilterIndex = 1;
  std::string DefaultExt;
  std::string InitialDir;
  std::string FileName;  // in: preset; out: the chosen file
  TStringList Files;     // out: every chosen file (multi-select)
  bool AllowMultiSelect = false;
  bool FileMustExist = false;
  bool OverwritePrompt = false;
};
