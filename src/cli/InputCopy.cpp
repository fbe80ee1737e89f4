#include "cli/InputCopy.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

constexpr size_t kMaxInputBytes = 16u << 20;

}  // namespace

std::string CopyToPrivateFile(int fd, std::string& error) {
  std::string path = std::filesystem::temp_directory_path().string() + "/quenzil-cli-input-XXXXXX";
  const int out = mkstemp(path.data());
  if (out < 0) {
    error = std::string("cannot make a temporary file: ") + std::strerror(errno);
    return {};
  }
  size_t total = 0;
  int failure = 0;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) failure = errno;
      break;
    }
    total += static_cast<size_t>(n);
    if (total > kMaxInputBytes) break;
    if (write(out, buffer, static_cast<size_t>(n)) != n) {
      failure = errno ? errno : ENOSPC;
      break;
    }
  }
  if (close(out) != 0 && !failure) failure = errno;
  if (total <= kMaxInputBytes && !failure) return path;
  error = total > kMaxInputBytes ? "more than 16 MiB, not a HEX file" : std::strerror(failure);
  unlink(path.c_str());
  return {};
}
