// Port numbers 1 to 9 to devices. QUENZIL_COM<n> names port n's device when
// set: a path, or "sim" / "sim:<board type>" for the simulated board.
// Otherwise port n is the n-th serial device present: /dev/ttyUSB*, then
// /dev/ttyACM*, then the /dev/ttyS* ports that have hardware, each group in
// numeric order.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct TPortTarget {
  enum TKind { ptNone, ptDevice, ptSimulated };
  TKind Kind = ptNone;
  std::string Path;    // ptDevice
  int BoardType = -1;  // ptSimulated: the <type> of "sim:<type>", -1 for "sim"
  std::string Reason;  // ptNone: why there is no device
  // What the port is, for people: the path, "sim", "sim:3", or "none".
  std::string Name() const;
};

// Reads an environment variable; nullopt when unset.
using TGetEnv = std::function<std::optional<std::string>(const std::string& name)>;

// The value of a QUENZIL_COM<n> variable.
TPortTarget ParsePortOverride(int port, const std::string& value);

// Orders device names (as in /dev, without the directory) into port order
// and prefixes them with devDir. hasHardware tells whether a ttyS* name is a
// port with a UART behind it.
std::vector<std::string> OrderSerialDevices(const std::vector<std::string>& names,
                                            const std::function<bool(const std::string& name)>& hasHardware,
                                            const std::string& devDir = "/dev");

// Port n given the environment and the ordered device list.
TPortTarget ResolvePort(int port, const std::vector<std::string>& devices, const TGetEnv& getEnv);

// The machine's serial devices in port order.
std::vector<std::string> ListSerialDevices();

// The process environment.
std::optional<std::string> ProcessEnv(const std::string& name);
