// The cells of a read reply, which the board sends in whole blocks: shared by
// reading a chip into the image and verifying it against the image.
#pragma once

#include <cstdint>
#include <string>

#include "protocol/WireProtocol.h"

enum class TBlockCell { RomWord, EepromByte };

// Hands take() every cell of the whole blocks received, in order: ROM words
// (two bytes, high first) or EEPROM bytes. The blocks taken leave the buffer;
// a partial block waits for the rest. When take() refuses a cell the walk
// stops there, the buffer as it was, and the answer is false.
template <typename Take>
bool TakeWholeBlocks(std::string& rx, TBlockCell cell, Take take) {
  const size_t step = cell == TBlockCell::RomWord ? 2 : 1;
  size_t at = 0;
  for (; rx.size() - at >= kReadBlockSize; at += kReadBlockSize)
    for (size_t i = at; i < at + kReadBlockSize; i += step) {
      const uint8_t first = static_cast<uint8_t>(rx[i]);
      if (!take(step == 2 ? RomWord(first, static_cast<uint8_t>(rx[i + 1])) : first)) return false;
    }
  rx.erase(0, at);
  return true;
}
