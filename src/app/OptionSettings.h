// Options menu settings that pro.dat's numbered lines have no place for.
// pro.dat keeps the layout the boards' software has always read, so these
// live in a file of their own beside it, options.txt, one key=value a line.
#pragma once

#include <string>

struct TOptionSettings {
  // The verify pass after programming reads the whole chip, not only the
  // words written.
  bool VerifyAll = false;
  bool operator==(const TOptionSettings&) const = default;
};

// Reads the file; a missing or unreadable file, or a line it does not know,
// leaves the defaults for what it lacks.
TOptionSettings LoadOptionSettings(const std::string& path);
bool SaveOptionSettings(const std::string& path, const TOptionSettings& settings);
