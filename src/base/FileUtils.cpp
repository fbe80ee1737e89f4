/*
 * Wraps the system's file calls and does path work on plain text, with "/" as the only separator.
 * The file tests use stat, so a link counts as what it points to, and an empty path fails them.
 * Folder names from GetCurrentDir end in "/", which lets ExpandFileName simply append the relative
 * name.
 */
#include "base/FileUtils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

bool FileExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string NotAFileReason(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return std::strerror(errno);
  return S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "Not a regular file";
}

bool IsExecutableFile(const std::string& path) { return FileExists(path) && access(path.c_str(), X_OK) == 0; }

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ExtractFileName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExtractFilePath(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string IncludeTrailingPathDelimiter(const std::string& dir) {
  if (!dir.empty() && dir.back() == '/') return dir;
  // An empty dir becomes "/", the root, not the working folder.
  return dir + "/";
}

std::string UpperCase(std::string text) {
  // The cast to unsigned char matters: toupper is undefined for negative values other than EOF.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string ExpandFileName(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  std::string dir = GetCurrentDir();
  // Joins only: "../a.hex" keeps its "..". With no working folder to be had, the name stays
  // relative.
  return dir.empty() ? path : dir + path;
}

bool SetCurrentDir(const std::string& dir) { return !dir.empty() && chdir(dir.c_str()) == 0; }

std::string GetCurrentDir() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) ? IncludeTrailingPathDelimiter(buffer) : std::string();
}

bool TryStrToInt(const std::string& text, int& value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  size_t start = i;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  size_t digits = i;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  // " -12" passes; "-", "12 " and "1.5" do not. A rejected text leaves value untouched.
  if (i == digits || i != text.size()) return false;
  // strtoll reports overflow through errno but never clears it, so an older error would reject a
  // good number.
  errno = 0;
  long long v = std::strtoll(text.c_str() + start, nullptr, 10);
  if (errno != 0 || v < INT_MIN || v > INT_MAX) return false;
  value = static_cast<int>(v);
  return true;
}
