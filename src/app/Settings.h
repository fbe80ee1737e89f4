// The settings that pro.dat keeps between runs, besides the window's ticks.
#pragma once

#include <array>
#include <string>

struct TSettings {
  std::string FHexDir;  // where the file dialogs open
  std::array<std::string, 4> FRecentFiles{"?", "?", "?", "?"};
  std::string FMplabPath = "none";
};
