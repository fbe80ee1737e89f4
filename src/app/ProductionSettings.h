// What automatic programming adds for a production bench: a serial number
// in each chip and a log of every chip. pro.dat keeps the numbered lines the
// boards' software has always read, so these live in a file of their own
// beside it, production.txt.
#pragma once

#include <string>

#include "production/SerialNumber.h"

struct TProductionSettings {
  bool Serial = false;
  std::string Series = "1";   // START[:STEP]
  std::string Address = "0";  // decimal, or hex with 0x
  TSerialForm Form = TSerialForm::Retlw;
  int Width = 0;  // bytes; 0: what the start needs, at least 2
  bool Overwrite = false;
  bool BurnFailed = false;  // a failed chip uses up its number
  bool Log = false;
  std::string LogFile;
  // The line's database: every chip logged there, the serial numbers taken
  // from its series of this name. The URL never holds the password.
  std::string DbUrl;
  std::string DbSeries;
  std::string Station;  // empty: the host name and the port
  bool operator==(const TProductionSettings&) const = default;
};

// Reads the file; a missing or unreadable file, or a line it does not know,
// leaves the defaults for what it lacks.
TProductionSettings LoadProductionSettings(const std::string& path);
bool SaveProductionSettings(const std::string& path, const TProductionSettings& settings, std::string* error);

// The serial number file: beside the log, the log's name with ".serial"
// added as on the command line, or in dir when there is no log.
std::string SerialNumberFile(const TProductionSettings& settings, const std::string& dir);
