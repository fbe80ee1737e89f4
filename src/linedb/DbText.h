// Text as the database takes it: valid UTF-8. A file name or a chip list
// from another system may hold bytes that are not, and a row refused for
// them would stop the line.
#pragma once

#include <string>

// The text with each byte that is not part of a valid UTF-8 sequence
// replaced by "?".
std::string DbText(const std::string& text);
