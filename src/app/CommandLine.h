// The command line an IDE starts the program with: HEX file, chip name,
// "/F", "/Q", COM port number, each read only when all before it were given.
#pragma once

#include <functional>
#include <string>

#include "base/VclTypes.h"

struct TCommandLine {
  std::string HexFile;
  std::string ChipName;
  bool Fly = false;
  bool QuitWhenDone = false;
  bool HasPort = false;
  int Port = -1;  // -1 when the fifth argument is not a number
};

TCommandLine ParseCommandLine(const TStringList& args, const std::function<bool(const std::string&)>& fileExists);
