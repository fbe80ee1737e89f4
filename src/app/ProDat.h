// The settings file pro.dat: sixteen numbered lines.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "base/VclTypes.h"

struct TProDat {
  int Port = 1;                                                // line 0
  int SavedCount = -1;                                         // line 1
  int SavedPosition = -1;                                      // line 2
  std::string SavedName;                                       // line 3
  std::optional<bool> AutoUpdateFiles;                         // line 4; empty: keep the menu's state
  int BoardType = 1;                                           // line 5
  std::optional<bool> PositivePolarity;                        // line 6; empty: keep the menu's state
  bool IgnoreBlankCheck = false;                               // line 7
  int CalInsertStyle = 1;                                      // line 8
  bool EepromOverride = false;                                 // line 9
  bool IcspMode = false;                                       // line 10
  std::string MplabPath = "none";                              // line 11
  std::array<std::string, 4> RecentFiles{"?", "?", "?", "?"};  // lines 12..15
};

// Reads pro.dat's lines; false when it is missing, unreadable or far larger
// than the settings ever are.
bool LoadProDatLines(const std::string& path, TStringList& lines);

// Reads the lines of pro.dat. isRecentFile tells whether a recent entry names
// an existing file (the entry is kept only then).
TProDat ParseProDat(const TStringList& lines, const std::function<bool(const std::string&)>& isRecentFile);

// The sixteen lines, as written on close. A name holding a line break would
// shift every line after it: such a path is not kept ("none", "?").
TStringList FormatProDat(const TProDat& settings);
