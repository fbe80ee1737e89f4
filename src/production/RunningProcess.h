// Whether a process that reserved a serial number still runs: its ID alone
// could have been given to a later process, its start time tells them apart.
#pragma once

#include <cstdint>
#include <optional>

// The start time of a running process in clock ticks since boot (field 22 of
// /proc/PID/stat); none when it cannot be read.
std::optional<uint64_t> ProcessStarted(uint64_t process);

// The process with this ID runs and, where its start time is known, started
// then. Another user's process that hides its start is taken for it.
bool ProcessStillRuns(uint64_t process, std::optional<uint64_t> started);
