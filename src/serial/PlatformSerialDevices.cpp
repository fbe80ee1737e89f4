// The machine's answers for the port map.
#include "base/TPlatform.h"
#include "serial/PortMap.h"

std::vector<std::string> TPlatform::SerialDevices() { return ListSerialDevices(); }

std::optional<std::string> TPlatform::GetEnv(const std::string& name) { return ProcessEnv(name); }
