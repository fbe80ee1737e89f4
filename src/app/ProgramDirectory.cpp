/*
 * Finds a writable folder for the program's own files, and the chip list and manual that were
 * installed with it. The program's directory is tried first, then a folder under the user's data
 * directory, which is created and given a chip list if needed. The choice takes its environment
 * and write test as inputs; ProgramDirectoryFor supplies the real ones.
 */
#include "app/ProgramDirectory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "base/FileUtils.h"
#include "base/TextFile.h"

namespace {

const char kChipList[] = "chipinfo.cid";

std::string InstalledDataDir(const std::string& exeDir) {
  return IncludeTrailingPathDelimiter(exeDir) + "../share/quenzil/";
}

// Documentation lives apart from the data, where the system keeps all of it.
std::string InstalledDocDir(const std::string& exeDir) {
  return IncludeTrailingPathDelimiter(exeDir) + "../share/doc/quenzil/";
}

// Creates dir and any missing parents, private to the user as the XDG rules
// ask for data folders; false with the system's reason when it cannot.
bool MakeDirectories(const std::string& dir, std::string& reason) {
  // Each slash after the root ends one part to create, so dir needs its trailing slash: "/a/b/"
  // makes "/a" and "/a/b", but "/a/b" would make only "/a".
  for (size_t slash = dir.find('/', 1); slash != std::string::npos; slash = dir.find('/', slash + 1)) {
    const std::string part = dir.substr(0, slash);
    if (DirectoryExists(part)) continue;
    // EEXIST is no failure, because another process may create the folder between the test and
    // this call.
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      reason = part + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

bool CopyFile(const std::string& from, const std::string& to, std::string& reason) {
  std::ifstream in(from, std::ios::binary);
  if (!in) {
    reason = from + ": " + std::strerror(errno);
    return false;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return WriteFileAtomically(to, bytes, &reason);
}

// An unset variable gives nullopt and a set but empty one an empty string; ChooseProgramDirectory
// accepts neither as a base.
std::optional<std::string> Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace

// The copy beside the program wins over the installed one.
std::string InstalledChipList(const std::string& exeDir) {
  for (const std::string& path :
       {IncludeTrailingPathDelimiter(exeDir) + kChipList, InstalledDataDir(exeDir) + kChipList})
    if (FileExists(path)) return path;
  return {};
}

std::string ManualIndex(const std::string& exeDir) {
  for (const std::string& path :
       {IncludeTrailingPathDelimiter(exeDir) + "manual/index.html", InstalledDocDir(exeDir) + "manual/index.html"})
    if (FileExists(path)) return path;
  return {};
}

TProgramDirectory ChooseProgramDirectory(const TProgramDirectoryInputs& in) {
  const std::string exeDir = IncludeTrailingPathDelimiter(in.ExeDir);
  // Both conditions matter: a directory that holds the list but is read-only falls through to the
  // user's folder, and its list then serves as the seed.
  if (FileExists(exeDir + kChipList) && in.Writable(exeDir)) return {exeDir, {}};

  // Relative values are ignored, as the XDG rules say.
  std::string base;
  if (in.DataHome && !in.DataHome->empty() && in.DataHome->front() == '/')
    base = *in.DataHome;
  else if (in.Home && !in.Home->empty() && in.Home->front() == '/')
    base = IncludeTrailingPathDelimiter(*in.Home) + ".local/share";
  else
    return {{}, "Quenzil cannot find a folder for its settings: HOME is not set."};

  const std::string dir = IncludeTrailingPathDelimiter(base) + "quenzil/";
  const std::string cannot = "Quenzil cannot write its settings and chip list to " + dir + "\r";
  std::string reason;
  if (!MakeDirectories(dir, reason)) return {{}, cannot + reason};
  // Writable answers only yes or no, so the reason is given as the system's text for denied
  // access.
  if (!in.Writable(dir)) return {{}, cannot + dir + ": " + std::strerror(EACCES)};
  // A chip list already there may be one the user edited or chose: keep it.
  const std::string seed = InstalledChipList(exeDir);
  // Having no list to copy is not an error: the folder is still returned, without a chip list. A
  // copy that fails does refuse the folder.
  if (!FileExists(dir + kChipList) && !seed.empty() && !CopyFile(seed, dir + kChipList, reason))
    return {{}, cannot + reason};
  return {dir, {}};
}

TProgramDirectory ProgramDirectoryFor(const std::string& exeDir) {
  return ChooseProgramDirectory({exeDir, Env("XDG_DATA_HOME"), Env("HOME"),
                                 [](const std::string& dir) { return access(dir.c_str(), W_OK) == 0; }});
}
