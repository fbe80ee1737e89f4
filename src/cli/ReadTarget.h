// Where read puts its HEX file: exactly the name it was given. A regular file
// is replaced only once the new one is complete; a FIFO, a device or a
// descriptor (-, /dev/stdout, /dev/fd/N) is written as it stands.
#pragma once

#include <functional>
#include <string>

// The descriptor a name stands for ("-" is standard output), or -1.
int DescriptorNamed(const std::string& target);
// Written as it stands rather than replaced: a descriptor, a FIFO, a device.
bool WrittenDirectly(const std::string& target);
// Writes contents to target; false with the reason in error, or with
// interrupted set when a signal ended the wait for a FIFO's reader.
bool WriteReadTarget(const std::string& target, const std::string& contents, const std::function<bool()>& stop,
                     std::string& error, bool& interrupted);
