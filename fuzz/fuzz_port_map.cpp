// Port names on arbitrary input: a QUENZIL_COM<n> value, the names a /dev
// listing may hold, and the port numbers asked for. Every name maps to at
// most one device or the simulated board, and ordering keeps only real names.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "FuzzInput.h"
#include "serial/PortMap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int port = data[0] % 12;  // 1 to 9, and some that are not
  const uint8_t hardware = data[1];
  const TStringList lines = FuzzLines(data + 2, size - 2);
  const std::string value = lines.empty() ? "" : lines[0];

  const TPortTarget target = ParsePortOverride(port, value);
  FUZZ_CHECK(!target.Name().empty());
  if (target.Kind == TPortTarget::ptDevice) FUZZ_CHECK(target.Path == value);
  if (target.Kind == TPortTarget::ptNone) FUZZ_CHECK(!target.Reason.empty());

  std::vector<std::string> names(lines.begin() + (lines.empty() ? 0 : 1), lines.end());
  size_t asked = 0;
  const std::vector<std::string> devices = OrderSerialDevices(
      names, [&](const std::string&) { return ((hardware >> (asked++ % 8)) & 1) != 0; }, "/dev");
  FUZZ_CHECK(devices.size() <= names.size());
  for (const std::string& device : devices) {
    FUZZ_CHECK(device.rfind("/dev/", 0) == 0);
    FUZZ_CHECK(std::count(names.begin(), names.end(), device.substr(5)) >= 1);
  }
  // With the variable set, it wins; without, the port's place in the list.
  const TPortTarget set = ResolvePort(port, devices, [&](const std::string&) { return value; });
  if (port >= 1 && port <= 9)
    FUZZ_CHECK(set.Kind == target.Kind && set.Path == target.Path && set.BoardType == target.BoardType);
  else
    FUZZ_CHECK(set.Kind == TPortTarget::ptNone);
  const TPortTarget unset = ResolvePort(port, devices, [](const std::string&) { return std::nullopt; });
  if (unset.Kind == TPortTarget::ptDevice)
    FUZZ_CHECK(port >= 1 && static_cast<size_t>(port) <= devices.size() && unset.Path == devices[port - 1]);
  return 0;
}
