#include "production/FolderSync.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/FileUtils.h"

bool SyncFolderOf(const std::string& path) {
  const std::string dir = ExtractFilePath(path);
  const int fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // Some file systems cannot sync a folder; their renames are as safe as they get.
  const bool ok = fsync(fd) == 0 || errno == EINVAL;
  const int saved = errno;
  close(fd);
  errno = saved;
  return ok;
}
