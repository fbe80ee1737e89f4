#include "base/TextFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/FileUtils.h"

TStringList SplitLines(const std::string& text) {
  TStringList lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

static bool Fail(std::string* error, const std::string& what) {
  if (error) *error = what + ": " + std::strerror(errno);
  return false;
}

bool ReadLines(const std::string& path, const std::function<bool(std::string&)>& take, size_t keep, std::string* error,
               size_t maxBytes) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail(error, path);
  // A directory opens, and then its reading fails.
  std::string line;
  bool inLine = false;   // characters since the last line end
  bool afterCr = false;  // an LF now still belongs to that CR
  size_t total = 0;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int saved = errno;
      close(fd);
      errno = saved;
      return Fail(error, path);
    }
    if (n == 0) break;
    total += static_cast<size_t>(n);
    if (total > maxBytes) {
      close(fd);
      errno = EFBIG;
      return Fail(error, path);
    }
    for (ssize_t i = 0; i < n; ++i) {
      const char c = buffer[i];
      if (c == '\n' && afterCr) {
        afterCr = false;
        continue;
      }
      afterCr = c == '\r';
      if (c == '\r' || c == '\n') {
        inLine = false;
        const bool more = take(line);
        line.clear();
        if (!more) {
          close(fd);
          return true;
        }
      } else {
        inLine = true;
        if (line.size() < keep) line += c;
      }
    }
  }
  close(fd);
  if (inLine) take(line);
  return true;
}

bool LoadLinesFromFile(const std::string& path, TStringList& lines, std::string* error, size_t maxBytes) {
  TStringList read;
  if (!ReadLines(
          path,
          [&read](std::string& line) {
            read.push_back(std::move(line));
            return true;
          },
          std::string::npos, error, maxBytes))
    return false;
  lines = std::move(read);
  return true;
}

namespace {

// A link is followed only where the kernel's protection of shared folders
// (fs.protected_symlinks) would follow it: the link is ours, or its folder is
// not sticky and world-writable, or the folder's owner made the link.
// Otherwise another user's link in /tmp could aim our save at any file of ours.
bool MayFollow(const std::string& link, const struct stat& linkStat) {
  if (linkStat.st_uid == geteuid()) return true;
  struct stat dir {};
  const std::string folder = ExtractFilePath(link);
  if (stat(folder.empty() ? "." : folder.c_str(), &dir) != 0) return false;
  const bool shared = (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH);
  return !shared || linkStat.st_uid == dir.st_uid;
}

// The file a name stands for: links are followed to their target, so the
// rename replaces the target and every link to it stays. False when a link
// must not be followed.
bool FollowLinks(std::string& path, std::string* error, const std::string& fileName) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    if (!MayFollow(path, st)) {
      if (error) *error = fileName + ": a link in a shared folder made by another user; not followed";
      return false;
    }
    char target[4096];
    ssize_t n = readlink(path.c_str(), target, sizeof target);
    if (n <= 0 || n == static_cast<ssize_t>(sizeof target)) return true;
    std::string next(target, static_cast<size_t>(n));
    if (next[0] != '/') next = ExtractFilePath(path) + next;
    path = next;
  }
  return true;
}

// A temporary file in dir, created with mode (the umask applies as to any new
// file). Its name is short, so a target name of the longest length the folder
// allows still has room beside it.
int CreateTemporary(const std::string& dir, mode_t mode, std::string& tmp) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[8];
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
    std::string name = ".quenzil-";
    for (unsigned char r : random) name += kLetters[r % (sizeof kLetters - 1)];
    tmp = dir + name;
    const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

bool WriteFileAtomically(const std::string& fileName, const std::string& contents, std::string* error) {
  std::string path = fileName;
  if (!FollowLinks(path, error, fileName)) return false;
  // Only a regular file is replaced: a pipe or a device there would become a
  // plain file.
  struct stat st {};
  const bool exists = stat(path.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    if (error) *error = fileName + ": " + NotAFileReason(path);
    return false;
  }
  const std::string dir = ExtractFilePath(path);
  std::string tmp;
  // An existing file keeps its permissions; a new one gets the usual ones.
  int fd = CreateTemporary(dir, exists ? 0600 : 0666, tmp);
  if (fd < 0) return Fail(error, fileName);
  if (exists) fchmod(fd, st.st_mode & 07777);
  const char* data = contents.data();
  size_t left = contents.size();
  while (left > 0) {
    ssize_t n = write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      int saved = errno;
      close(fd);
      unlink(tmp.c_str());
      errno = saved;
      return Fail(error, fileName);
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
  if (fsync(fd) != 0 || close(fd) != 0) {
    int saved = errno;
    unlink(tmp.c_str());
    errno = saved;
    return Fail(error, fileName);
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    int saved = errno;
    unlink(tmp.c_str());
    errno = saved;
    return Fail(error, fileName);
  }
  return true;
}

bool SaveLinesToFile(const std::string& path, const TStringList& lines, std::string* error) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return WriteFileAtomically(path, text, error);
}
