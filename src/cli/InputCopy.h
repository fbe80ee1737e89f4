// What comes in on a pipe can be read once; the controller reads its file
// more than once (to check, to load, to reload): it gets a private copy.
#pragma once

#include <string>

// Copies everything readable from fd into a new temporary file, at most the
// size of any HEX file (16 MiB). Returns its path, or empty with the reason
// in error (nothing is left behind then).
std::string CopyToPrivateFile(int fd, std::string& error);
