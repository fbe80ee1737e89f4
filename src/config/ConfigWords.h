// The configuration words that programming writes, and how the factory
// calibration word is kept.
#pragma once

#include <array>
#include <cstdint>

struct TConfigWords {
  std::array<int32_t, 8> FFuse{};  // [1..7]
  // 0 ask, 1 keep the chip's own word, 2 use the file's.
  int FCalInsertStyle = 1;
};
