// The window's settings an operation works with, taken when it starts: the
// engine asks nothing of the window in the middle of a step.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct TOperationOptions {
  // The selected chip's name, as the messages show it.
  std::string ChipName;
  bool Icsp = false;
  bool IgnoreBlankCheck = false;
  // The verify pass of a program run reads the whole ROM, not only the words
  // written.
  bool VerifyAll = false;
  bool AutoProgramming = false;
  // The image's ID digits, as the fuse editor holds them.
  std::string IdText;
  std::array<uint8_t, 3> DebugVector{};
};
