/*
 * Copies input that can be read only once into a temporary file that can be opened again and
 * again. ReadableOnlyOnce tells whether a copy is needed, and CopyToPrivateFile makes it, opening
 * a FIFO through OpenWaiting. The caller owns a finished copy and must delete it; a failed one is
 * removed here.
 */
#include "cli/InputCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

constexpr size_t kMaxInputBytes = 16u << 20;

}  // namespace

// Signals break the waits: no handler restarts them.
int OpenWaiting(const std::string& path, int flags, const std::function<bool()>& interrupted) {
  for (;;) {
    if (interrupted()) {
      errno = EINTR;
      return -1;
    }
    const int fd = open(path.c_str(), flags | O_CLOEXEC);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

bool ReadableOnlyOnce(const std::string& file) {
  if (file == "-") return true;
  // A path that stat cannot reach gives false, so a missing file is not copied.
  struct stat st {};
  return stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

TInputCopy CopyToPrivateFile(const std::string& file, const std::function<bool()>& interrupted) {
  TInputCopy result;
  // A duplicate, so that close(in) leaves standard input itself open.
  const int in = file == "-" ? dup(STDIN_FILENO) : OpenWaiting(file, O_RDONLY, interrupted);
  if (in < 0) {
    result.Interrupted = errno == EINTR && interrupted();
    result.Error = std::strerror(errno);
    return result;
  }
  std::string path = std::filesystem::temp_directory_path().string() + "/quenzil-cli-input-XXXXXX";
  const int out = mkstemp(path.data());
  if (out < 0) {
    result.Error = std::string("cannot make a temporary file: ") + std::strerror(errno);
    close(in);
    return result;
  }
  size_t total = 0;
  int failure = 0;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR && !interrupted()) continue;
    if (n <= 0) {
      if (n < 0) failure = errno;
      break;
    }
    total += static_cast<size_t>(n);
    // Checked before the write: exactly 16 MiB passes, one byte more ends the copy.
    if (total > kMaxInputBytes) break;
    if (write(out, buffer, static_cast<size_t>(n)) != n) {
      failure = errno ? errno : ENOSPC;
      break;
    }
  }
  close(in);
  // close can report a late write error; an earlier failure is kept.
  if (close(out) != 0 && !failure) failure = errno;
  if (total <= kMaxInputBytes && !failure) {
    result.Path = path;
    return result;
  }
  result.Interrupted = failure == EINTR;
  result.Error = total > kMaxInputBytes ? "more than 16 MiB, not a HEX file" : std::strerror(failure);
  unlink(path.c_str());
  return result;
}
