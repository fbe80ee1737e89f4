#include "serial/PortMap.h"

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "base/BoardModels.h"

namespace {

// ttyUSB10 sorts after ttyUSB9.
struct TNumbered {
  int Group;
  long Number;
  std::string Name;
};

bool ParseNumbered(const std::string& name, const std::string& prefix, long& number) {
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
  const std::string digits = name.substr(prefix.size());
  if (digits.size() > 6 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  number = std::stol(digits);
  return true;
}

bool IsDigits(const std::string& s) {
  return !s.empty() && s.size() <= 6 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The 8250 driver publishes the UART type; 0 means no UART at that address.
bool TtySHasHardware(const std::string& name) {
  std::ifstream in("/sys/class/tty/" + name + "/type");
  int type = 0;
  return in && (in >> type) && type != 0;
}

}  // namespace

std::string TPortTarget::Name() const {
  switch (Kind) {
    case ptDevice:
      return Path;
    case ptSimulated:
      return BoardType < 0 ? "sim" : "sim:" + std::to_string(BoardType);
    default:
      return "none";
  }
}

TPortTarget ParsePortOverride(int port, const std::string& value) {
  TPortTarget t;
  const std::string var = "QUENZIL_COM" + std::to_string(port);
  if (value == "sim") {
    t.Kind = TPortTarget::ptSimulated;
  } else if (value.rfind("sim:", 0) == 0) {
    const std::string type = value.substr(4);
    // Only a type some model answers to: another would greet as no board.
    if (IsDigits(type) && std::stoi(type) < kBoardModelCount) {
      t.Kind = TPortTarget::ptSimulated;
      t.BoardType = std::stoi(type);
    } else {
      t.Reason = var + "=" + value + ": the board type after \"sim:\" must be a number from 0 to " +
                 std::to_string(kBoardModelCount - 1);
    }
  } else if (!value.empty()) {
    t.Kind = TPortTarget::ptDevice;
    t.Path = value;
  } else {
    t.Reason = var + " is empty";
  }
  return t;
}

std::vector<std::string> OrderSerialDevices(const std::vector<std::string>& names,
                                            const std::function<bool(const std::string&)>& hasHardware,
                                            const std::string& devDir) {
  static const char* const kGroups[] = {"ttyUSB", "ttyACM", "ttyS"};
  std::vector<TNumbered> found;
  for (const std::string& name : names) {
    for (int g = 0; g < 3; ++g) {
      long number = 0;
      if (!ParseNumbered(name, kGroups[g], number)) continue;
      if (g == 2 && !(hasHardware && hasHardware(name))) break;
      found.push_back({g, number, name});
      break;
    }
  }
  std::sort(found.begin(), found.end(), [](const TNumbered& a, const TNumbered& b) {
    return a.Group != b.Group ? a.Group < b.Group : a.Number < b.Number;
  });
  std::vector<std::string> paths;
  for (const TNumbered& f : found) paths.push_back(devDir + "/" + f.Name);
  return paths;
}

TPortTarget ResolvePort(int port, const std::vector<std::string>& devices, const TGetEnv& getEnv) {
  TPortTarget t;
  if (port < 1 || port > 9) {
    t.Reason = "Port numbers run from 1 to 9";
    return t;
  }
  if (getEnv) {
    if (std::optional<std::string> value = getEnv("QUENZIL_COM" + std::to_string(port)))
      return ParsePortOverride(port, *value);
  }
  if (static_cast<size_t>(port) <= devices.size()) {
    t.Kind = TPortTarget::ptDevice;
    t.Path = devices[port - 1];
    return t;
  }
  t.Reason = "No serial device for COM " + std::to_string(port) + " (" + std::to_string(devices.size()) +
             " found); set QUENZIL_COM" + std::to_string(port) + " to a device path or \"sim\"";
  return t;
}

std::vector<std::string> ListSerialDevices() {
  std::vector<std::string> names;
  if (DIR* dir = opendir("/dev")) {
    while (dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
    closedir(dir);
  }
  return OrderSerialDevices(names, TtySHasHardware);
}

std::optional<std::string> ProcessEnv(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}
