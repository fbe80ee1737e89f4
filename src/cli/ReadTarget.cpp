/*
 * Writes a result either in place or by replacing the file. Descriptors and existing names that
 * are neither regular files nor directories are written directly, in a loop that carries on after
 * a signal unless stop() holds; other names go to WriteFileAtomically.
 */
#include "cli/ReadTarget.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/TextFile.h"
#include "cli/InputCopy.h"

int DescriptorNamed(const std::string& target) {
  if (target == "-" || target == "/dev/stdout") return STDOUT_FILENO;
  if (target == "/dev/stderr") return STDERR_FILENO;
  for (const std::string prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    if (target.rfind(prefix, 0) != 0) continue;
    const std::string number = target.substr(prefix.size());
    // At most six digits keep stoi in range. A name such as "/dev/fd/3x" gives -1 and is treated
    // as a path.
    if (number.empty() || number.size() > 6 || number.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::stoi(number);
  }
  return -1;
}

bool WrittenDirectly(const std::string& target) {
  struct stat st {};
  // stat follows links, so a link to a device counts as the device. A name that does not exist yet
  // fails here and is created as a file.
  return DescriptorNamed(target) >= 0 ||
         (stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode));
}

bool WriteReadTarget(const std::string& target, const std::string& contents, const std::function<bool()>& stop,
                     std::string& error, bool& interrupted) {
  interrupted = false;
  if (!WrittenDirectly(target)) return WriteFileAtomically(target, contents, &error);
  const int named = DescriptorNamed(target);
  // The duplicate lets close() below report errors while the caller's own descriptor stays open.
  const int fd = named >= 0 ? dup(named) : OpenWaiting(target, O_WRONLY | O_NOCTTY, stop);
  if (fd < 0) {
    interrupted = errno == EINTR && stop();
    error = std::strerror(errno);
    return false;
  }
  size_t done = 0;
  while (done < contents.size()) {
    const ssize_t n = write(fd, contents.data() + done, contents.size() - done);
    // A write may take only part: 4096 of 10000 bytes leaves 5904 for the next turn.
    if (n < 0 && errno == EINTR && !stop()) continue;
    if (n <= 0) {
      interrupted = n < 0 && errno == EINTR;
      error = std::strerror(n < 0 ? errno : EIO);
      close(fd);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  // Some errors show only at close. After EINTR Linux has already released the descriptor, so that
  // is no failure.
  if (close(fd) != 0 && errno != EINTR) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}
