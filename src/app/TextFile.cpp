/*
 * Reads text files line by line and replaces whole files in one step. Loading runs through
 * ReadLines, which hands each line to a callback, and LoadLinesFromFile collects those lines.
 * Saving joins the lines and passes the text to WriteFileAtomically, which fills a temporary file
 * and renames it over the target. Failures return false, with the reason in error when the caller
 * gave one.
 */
#include "app/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/FileUtils.h"

// CR, LF and CR LF each end one line, so "a\r\n\nb" gives "a", "" and "b". A line end at the very
// end adds no empty line.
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

// Reads errno, so cleanup calls that may change it must save and restore it first.
static bool Fail(std::string* error, const std::string& what) {
  if (error) *error = what + ": " + std::strerror(errno);
  return false;
}

// A false from take stops the reading early but still counts as success. Characters past keep are
// dropped: with keep 3, "abcdef" arrives as "abc".
bool ReadLines(const std::string& path, const std::function<bool(std::string&)>& take, size_t keep,
               std::string* error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail(error, path);
  // A directory opens, and then its reading fails.
  std::string line;
  bool inLine = false;   // characters since the last line end
  bool afterCr = false;  // an LF now still belongs to that CR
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
    for (ssize_t i = 0; i < n; ++i) {
      const char c = buffer[i];
      // The flag outlives the buffer, so a CR LF split across two reads still ends only one line.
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
  // The last line may lack a line end. Testing line.empty() would miss it when keep is 0.
  if (inLine) take(line);
  return true;
}

bool LoadLinesFromFile(const std::string& path, TStringList& lines, std::string* error) {
  // Collected apart, so a failed read leaves the caller's lines as they were.
  TStringList read;
  if (!ReadLines(
          path,
          [&read](std::string& line) {
            read.push_back(std::move(line));
            return true;
          },
          std::string::npos, error))
    return false;
  lines = std::move(read);
  return true;
}

namespace {

// The file a name stands for: links are followed to their target, so the
// rename replaces the target and every link to it stays.
std::string FollowLinks(std::string path) {
  // The limit ends a circle of links. A name that is no link makes readlink fail, which is the
  // usual way out.
  for (int hop = 0; hop < 40; ++hop) {
    char target[4096];
    ssize_t n = readlink(path.c_str(), target, sizeof target);
    if (n <= 0 || n == static_cast<ssize_t>(sizeof target)) break;
    std::string next(target, static_cast<size_t>(n));
    // A relative target counts from the link's own folder: /a/b pointing to c becomes /a/c.
    if (next[0] != '/') {
      size_t slash = path.find_last_of('/');
      if (slash != std::string::npos) next = path.substr(0, slash + 1) + next;
    }
    path = next;
  }
  return path;
}

// An existing file keeps its permissions; a new one gets the usual ones.
mode_t ModeFor(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) return st.st_mode & 07777;
  // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives 0644.
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

bool WriteFileAtomically(const std::string& fileName, const std::string& contents, std::string* error) {
  const std::string path = FollowLinks(fileName);
  // Only a regular file is replaced: a pipe or a device there would become a
  // plain file.
  struct stat st {};
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (error) *error = fileName + ": " + NotAFileReason(path);
    return false;
  }
  std::string dir = ".";
  size_t slash = path.find_last_of('/');
  if (slash != std::string::npos) dir = slash == 0 ? "/" : path.substr(0, slash);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // The temporary file sits beside the target because rename cannot cross file systems.
  std::string tmpl = (dir == "/" ? "" : dir) + "/." + name + ".XXXXXX";
  std::string tmp = tmpl;
  int fd = mkstemp(tmp.data());
  if (fd < 0) return Fail(error, fileName);
  // mkstemp creates the file 0600.
  fchmod(fd, ModeFor(path));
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
    // write may take only part of the data; the loop goes on with the rest.
    data += n;
    left -= static_cast<size_t>(n);
  }
  // The contents must reach the disk before the rename gives them the target's name.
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

// The last line gets its CR LF too; an empty list writes an empty file.
bool SaveLinesToFile(const std::string& path, const TStringList& lines, std::string* error) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return WriteFileAtomically(path, text, error);
}
