// Port numbers to devices: the environment override and the /dev listing.
#include <gtest/gtest.h>

#include <map>

#include "serial/PortMap.h"

namespace {

// Keeps its own copy of the map, so the lookup outlives the argument. An unset variable gives
// nullopt, which differs from one set to an empty text.
TGetEnv EnvOf(std::map<std::string, std::string> vars) {
  return [vars](const std::string& name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(PortMap, OrdersUsbThenAcmThenHardwareTtySNumerically) {
  // Mixed in are names that must drop out: no number, a letter in its place, another prefix.
  // ttyUSB10 comes before ttyUSB2 here, and sorting as text would keep it so.
  const std::vector<std::string> dev = {"ttyS1",  "ttyACM0", "ttyUSB10", "null",    "ttyS0",   "ttyUSB2",
                                        "ttyS31", "tty5",    "ttyUSB",   "ttyACMx", "ttySAC0", "ttyUSB9"};
  // Only ttyS0 and ttyS1 have a UART behind them.
  auto hasHardware = [](const std::string& name) { return name == "ttyS0" || name == "ttyS1"; };
  EXPECT_EQ(OrderSerialDevices(dev, hasHardware),
            (std::vector<std::string>{"/dev/ttyUSB2", "/dev/ttyUSB9", "/dev/ttyUSB10", "/dev/ttyACM0", "/dev/ttyS0",
                                      "/dev/ttyS1"}));
}

TEST(PortMap, ResolvesPortsFromTheListAndTheEnvironment) {
  const std::vector<std::string> devices = {"/dev/ttyUSB0", "/dev/ttyACM0"};
  // Overrides exist for ports 2 to 4, so port 1 shows the listing and port 5 lies beyond its two
  // devices. 0 and 10 are outside the range of ports.
  const TGetEnv env = EnvOf({{"QUENZIL_COM2", "/dev/pts/7"}, {"QUENZIL_COM3", "sim"}, {"QUENZIL_COM4", "sim:3"}});
  struct Case {
    int Port;
    TPortTarget::TKind Kind;
    std::string Name;
  };
  const Case cases[] = {
      {1, TPortTarget::ptDevice, "/dev/ttyUSB0"},
      {2, TPortTarget::ptDevice, "/dev/pts/7"},  // the override wins over the listing
      {3, TPortTarget::ptSimulated, "sim"},
      {4, TPortTarget::ptSimulated, "sim:3"},
      {5, TPortTarget::ptNone, "none"},
      {0, TPortTarget::ptNone, "none"},
      {10, TPortTarget::ptNone, "none"},
  };
  for (const Case& c : cases) {
    const TPortTarget t = ResolvePort(c.Port, devices, env);
    EXPECT_EQ(t.Kind, c.Kind) << "port " << c.Port;
    EXPECT_EQ(t.Name(), c.Name) << "port " << c.Port;
  }
  // A plain "sim" names no board type, which is kept as -1.
  EXPECT_EQ(ResolvePort(3, devices, env).BoardType, -1);
  EXPECT_EQ(ResolvePort(4, devices, env).BoardType, 3);
  EXPECT_EQ(ResolvePort(5, devices, env).Reason,
            "No serial device for COM 5 (2 found); set QUENZIL_COM5 to a device path or \"sim\"");
}

TEST(PortMap, MalformedOverridesNameNoDevice) {
  // A board type is one of the six models; no other number greets as a board.
  for (const char* value : {"sim:x", "sim:6", "sim:999999", "sim:"}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(ParsePortOverride(1, value).Kind, TPortTarget::ptNone);
    EXPECT_EQ(ParsePortOverride(1, value).Reason,
              std::string("QUENZIL_COM1=") + value + ": the board type after \"sim:\" must be a number from 0 to 5");
  }
  EXPECT_EQ(ParsePortOverride(1, "sim:5").BoardType, 5);
  EXPECT_EQ(ParsePortOverride(1, "sim:0").BoardType, 0);
  // Set but empty is reported as a mistake, not treated as unset.
  EXPECT_EQ(ParsePortOverride(2, "").Reason, "QUENZIL_COM2 is empty");
}

}  // namespace
