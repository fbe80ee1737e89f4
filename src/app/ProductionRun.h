// What automatic programming keeps while it numbers or logs its chips.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "image/MemoryImage.h"
#include "production/ProductionLog.h"
#include "production/SerialNumber.h"
#include "production/SerialState.h"

class TProductionRun {
 public:
  std::optional<TSerialState> Serials;
  TSerialPlace Place;
  bool BurnFailed = false;
  std::optional<TProductionLog> Log;
  std::string Checksum, Crc32;  // of the image without a serial number
  // A log that could not be written stops the run before the next chip.
  bool Stopped = false;

  // The chip being programmed.
  bool ChipStarted = false;
  std::optional<uint64_t> Number;
  TMemoryImage Unnumbered;              // the image as it was before the number went in
  std::string ChipChecksum, ChipCrc32;  // of the image programmed, its number in
  std::chrono::steady_clock::time_point Start;
};
