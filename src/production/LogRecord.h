// One chip of the production log as read back: from a CSV log, or from the
// line's database, where each row also names the station that did it.
#pragma once

#include <ctime>
#include <string>

struct TLogRecord {
  std::time_t Time = 0;
  std::string Station;  // empty in a CSV log of one bench
  std::string Port, Board, Chip, File;
  std::string Checksum, Crc32;  // the file's
  std::string Serial;           // empty without one
  std::string Operation;        // "program", "verify", ...
  bool Ok = false;
  std::string FailureKind;     // OutcomeKindName of a failure: "difference", "no-board", ...
  std::string FailureArea;     // "ROM", "EEPROM", ...; empty when none
  std::string FailureAddress;  // "0x01A0"; empty when none
  double Seconds = 0;
  std::string ChipChecksum, ChipCrc32;
};
