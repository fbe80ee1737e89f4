// Small path and file helpers with the behaviour the program relies on.
#pragma once

#include <string>

bool FileExists(const std::string& path);  // an existing regular file
// Why path is no existing regular file: the system's reason, "Is a directory"
// or "Not a regular file".
std::string NotAFileReason(const std::string& path);
bool DirectoryExists(const std::string& path);
bool IsExecutableFile(const std::string& path);        // an existing regular file we may run
std::string ExtractFileName(const std::string& path);  // "/a/b.hex" -> "b.hex"
std::string ExtractFilePath(const std::string& path);  // "/a/b.hex" -> "/a/"
std::string IncludeTrailingPathDelimiter(const std::string& dir);
std::string UpperCase(std::string text);
// The full name of a file named relative to the working folder, so that it
// keeps naming the same file when the program changes folder.
std::string ExpandFileName(const std::string& path);
bool SetCurrentDir(const std::string& dir);
std::string GetCurrentDir();
// Decimal text to integer, as the settings file reads it; false when the
// text is not a whole number.
bool TryStrToInt(const std::string& text, int& value);
