// Times as the log writes them and as a user types them for --since.
#pragma once

#include <ctime>
#include <string>

// "2026-12-16T09:41:07+01:00" (also Z, +0100, a space for the T, no
// seconds), or a local time without an offset, or a date alone (its local
// midnight). False for anything else, a day that does not exist included.
bool ParseIsoTime(const std::string& text, std::time_t& time);
