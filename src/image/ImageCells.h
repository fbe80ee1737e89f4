// The cells of a memory image: ROM words and EEPROM bytes, as numbers.
#pragma once

#include <cstdint>
#include <vector>

using TRomWords = std::vector<uint16_t>;
using TEepromBytes = std::vector<uint8_t>;
