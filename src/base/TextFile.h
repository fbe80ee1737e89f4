// Text files as lists of lines: read with CR LF, LF or CR line ends, written
// with CR LF through a temporary file and a rename, so a failed write never
// destroys the file it replaces.
#pragma once

#include <functional>
#include <string>

#include "base/VclTypes.h"

// Reads the lines of a file; false when it cannot be read (a read error part
// way through included) or holds more than maxBytes, and then, when error is
// given, says why.
bool LoadLinesFromFile(const std::string& path, TStringList& lines, std::string* error = nullptr,
                       size_t maxBytes = std::string::npos);

// Hands the lines of a file to take one by one; reading stops early when take
// returns false. Characters of a line beyond keep are dropped, so a file of
// one endless line costs no memory. False as LoadLinesFromFile.
bool ReadLines(const std::string& path, const std::function<bool(std::string&)>& take, size_t keep = std::string::npos,
               std::string* error = nullptr, size_t maxBytes = std::string::npos);

// Splits text into lines at CR LF, LF or CR; a final line end adds no line.
TStringList SplitLines(const std::string& text);

// Writes the lines, each ended by CR LF. On failure returns false, leaves any
// old file untouched and, when error is given, says why.
bool SaveLinesToFile(const std::string& path, const TStringList& lines, std::string* error = nullptr);

// Replaces path with contents atomically (temporary file in the same folder,
// flushed, then renamed over the old one). A link is followed to the file it
// names where the kernel would follow it (not another user's link in a
// shared sticky folder, which is refused), and an existing file keeps its
// permissions.
bool WriteFileAtomically(const std::string& path, const std::string& contents, std::string* error = nullptr);
