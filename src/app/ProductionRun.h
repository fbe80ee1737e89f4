// What automatic programming keeps while it numbers or logs its chips.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "image/MemoryImage.h"
#include "linedb/DbSerials.h"
#include "linedb/PgConnection.h"
#include "production/ProductionLog.h"
#include "production/SerialNumber.h"
#include "production/SerialSource.h"

class TProductionRun {
 public:
  // The line's database when the settings name one: its connection, this
  // station's name, and the series.
  std::unique_ptr<TPgConnection> Db;
  std::string Station, Series;
  std::optional<TDbSeries> SeriesDef;
  std::unique_ptr<TSerialSource> Serials;  // the file, or the database's series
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
