#include "production/SerialState.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "base/FileUtils.h"
#include "base/TextFile.h"
#include "production/FolderSync.h"
#include "production/RunningProcess.h"

namespace {

constexpr char kHeader[] = "quenzil serial numbers 1";
// Far more than the returned numbers of any bench; a bigger file is not ours.
constexpr size_t kMaxFileBytes = 4 << 20;

// A process as a reservation names it: its ID, and when it started, so that
// a later process given the same ID is not taken for it.
struct TProcess {
  uint64_t Id = 0;
  std::optional<uint64_t> Started;  // clock ticks since boot; none in older files
};

struct TStateData {
  TSerialSeries Series;
  std::optional<uint64_t> Next;  // none: the series' last number was handed out
  std::set<uint64_t> Returned;
  std::map<uint64_t, TProcess> Reserved;  // number, process
  std::map<uint64_t, size_t> LineOf;      // returned or reserved number, its line
  size_t NextLine = 0;
};

std::string SeriesText(const TSerialSeries& series) {
  return std::to_string(series.Start) + ":" + std::to_string(series.Step);
}

// Holds the exclusive lock on the lock file for as long as it lives; the
// state file itself is replaced by each write, so it cannot carry the lock.
// The holder's ID is kept in the file, so that a process waiting can say
// who it waits for.
class TLock {
 public:
  TLock(const std::string& path, const std::function<bool(const std::string&, int)>& onWait) {
    // Non-blocking: a pipe under the lock's name must not hold the run.
    FFd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (FFd < 0) {
      FError = "Cannot lock " + path + ": " + std::strerror(errno);
      return;
    }
    struct stat st {};
    if (fstat(FFd, &st) != 0 || !S_ISREG(st.st_mode)) {
      FError = "Cannot lock " + path + ": it is not a regular file";
      Release();
      return;
    }
    // Polled, not blocking: the process waiting must still answer Ctrl+C.
    std::optional<std::chrono::steady_clock::time_point> since;  // the first refusal: 0 ms waited
    while (flock(FFd, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK) {
        FError = "Cannot lock " + path + ": " + std::strerror(errno);
        Release();
        return;
      }
      const auto now = std::chrono::steady_clock::now();
      if (!since) since = now;
      const auto waited = now - *since;
      if (!onWait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      } else if (!onWait(Holder(),
                         static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count()))) {
        FError = TSerialState::Cancelled();
        Release();
        return;
      }
    }
    const std::string id = std::to_string(getpid()) + "\n";
    if (ftruncate(FFd, 0) != 0 || pwrite(FFd, id.data(), id.size(), 0) < 0) {
      // Only a waiting process's message lacks the holder.
    }
  }
  ~TLock() {
    if (FFd >= 0 && ftruncate(FFd, 0) != 0) {
      // The next holder writes its own ID.
    }
    Release();
  }
  TLock(const TLock&) = delete;
  TLock& operator=(const TLock&) = delete;
  const std::string& Error() const { return FError; }

 private:
  void Release() {
    if (FFd >= 0) close(FFd);
    FFd = -1;
  }
  std::string Holder() const {
    char text[24] = {};
    const ssize_t n = pread(FFd, text, sizeof text - 1, 0);
    uint64_t process = 0;
    std::string id(text, n > 0 ? static_cast<size_t>(n) : 0);
    while (!id.empty() && id.back() == '\n') id.pop_back();
    return ParseNumber(id, process) && process > 0 ? "process " + id : std::string();
  }

  int FFd = -1;
  std::string FError;
};

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Reads one line after the header into data; false when it is none of ours.
bool ParseLine(const std::string& line, size_t lineNumber, TStateData& data, bool& haveSeries, bool& haveNext) {
  const std::vector<std::string> w = Words(line);
  uint64_t number = 0;
  TProcess process;
  if (w.size() == 2 && w[0] == "series" && !haveSeries) {
    std::string ignored;
    return haveSeries = ParseSerialSeries(w[1], data.Series, ignored) && w[1].find(':') != std::string::npos;
  }
  if (w.size() == 2 && w[0] == "next" && !haveNext) {
    data.NextLine = lineNumber;
    if (w[1] == "none") {
      data.Next.reset();
      return haveNext = true;
    }
    data.Next = 0;
    return haveNext = ParseNumber(w[1], *data.Next);
  }
  if (w.size() == 2 && w[0] == "returned" && ParseNumber(w[1], number)) {
    data.LineOf[number] = lineNumber;
    return data.Returned.insert(number).second && !data.Reserved.count(number);
  }
  if ((w.size() == 3 || w.size() == 4) && w[0] == "reserved" && ParseNumber(w[1], number) &&
      ParseNumber(w[2], process.Id) && process.Id > 0) {
    if (w.size() == 4 && !ParseNumber(w[3], process.Started.emplace())) return false;
    data.LineOf[number] = lineNumber;
    return data.Reserved.emplace(number, process).second && !data.Returned.count(number);
  }
  return false;
}

// Empty when every number of the file belongs to its series and those
// returned or reserved lie below next; otherwise what is wrong and how to
// mend it. Any of these would hand a number out twice.
std::string Inconsistency(const TStateData& data, const TStringList& lines) {
  const TSerialSeries& s = data.Series;
  const auto inSeries = [&](uint64_t n) { return n >= s.Start && (n - s.Start) % s.Step == 0; };
  const auto at = [&](size_t line) { return "at line " + std::to_string(line) + ": \"" + lines[line - 1] + "\": "; };
  const std::string mend =
      ". Set next to the first number of the series after the highest one the log shows, and "
      "keep only returned lines of numbers the log shows no chip got";
  if (data.Next && !inSeries(*data.Next))
    return at(data.NextLine) + "next is not a number of the series " + SeriesText(s) + mend;
  for (const auto& [number, line] : data.LineOf) {
    if (!inSeries(number)) return at(line) + "the number is not one of the series " + SeriesText(s) + mend;
    if (data.Next && number >= *data.Next)
      return at(line) + "the number is not below next, which would hand it out again" + mend;
  }
  return {};
}

// Why a file that exists cannot hold the numbers, or empty.
std::string NotOneRegularFile(const struct stat& st) {
  if (S_ISFIFO(st.st_mode)) return "it is a named pipe, not a regular file";
  if (S_ISDIR(st.st_mode)) return "it is a folder, not a regular file";
  if (!S_ISREG(st.st_mode)) return "it is not a regular file";
  // Each name would take a lock of its own, and the first write parts them.
  if (st.st_nlink > 1)
    return "it has " + std::to_string(st.st_nlink) + " names (hard links): keep one, or use a symbolic link";
  return {};
}

// The file the numbers are kept in: links are followed, also to a file still
// to be made, so that every name of one file takes the same lock and the
// file written is the one locked.
bool ResolvePath(const std::string& path, std::string& real, std::string& error) {
  const std::string prefix = "The serial number file " + path + " cannot be used: ";
  const auto fail = [&](int code) {
    error = prefix + std::strerror(code);
    return false;
  };
  std::string name = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    const bool exists = lstat(name.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return fail(errno);
    if (exists && S_ISLNK(st.st_mode)) {
      char target[PATH_MAX];
      const ssize_t n = readlink(name.c_str(), target, sizeof target);
      if (n < 0 || n == static_cast<ssize_t>(sizeof target)) return fail(n < 0 ? errno : ENAMETOOLONG);
      name = target[0] == '/' ? std::string(target, n) : ExtractFilePath(name) + std::string(target, n);
      continue;
    }
    // The folder may be reached through links too.
    const std::string dir = ExtractFilePath(name);
    char* full = realpath(dir.empty() ? "." : dir.c_str(), nullptr);
    if (!full) return fail(errno);
    real = IncludeTrailingPathDelimiter(full) + ExtractFileName(name);
    free(full);
    const std::string why = exists ? NotOneRegularFile(st) : std::string();
    if (why.empty()) return true;
    error = prefix + why;
    return false;
  }
  return fail(ELOOP);
}

// The file's lines; false with the reason. Opened without blocking and
// checked on the descriptor, so a pipe put in its place cannot hold the run.
bool ReadLinesOf(const std::string& path, bool& missing, TStringList& lines, std::string& error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  missing = fd < 0 && errno == ENOENT;
  if (fd < 0) {
    if (!missing) error = std::strerror(errno);
    return missing;
  }
  struct stat st {};
  error = fstat(fd, &st) == 0 ? NotOneRegularFile(st) : std::strerror(errno);
  std::string text;
  char buffer[65536];
  while (error.empty()) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = std::strerror(errno);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
    if (text.size() > kMaxFileBytes) error = "it is larger than " + std::to_string(kMaxFileBytes) + " bytes";
  }
  close(fd);
  lines = SplitLines(text);
  return error.empty();
}

// The file's state; a missing file starts the series. False, with the
// reason, for a file that cannot be read, is damaged or holds another series.
bool ReadState(const std::string& path, const TSerialSeries& series, TStateData& data, std::string& error) {
  data = TStateData{series, series.Start, {}, {}, {}, 0};
  TStringList lines;
  bool missing = false;
  std::string why;
  if (!ReadLinesOf(path, missing, lines, why)) {
    error = "Cannot read the serial number file " + path + ": " + why;
    return false;
  }
  if (missing) return true;
  bool haveSeries = false, haveNext = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const bool ok = i == 0 ? lines[i] == kHeader : ParseLine(lines[i], i + 1, data, haveSeries, haveNext);
    if (!ok) {
      error =
          "The serial number file " + path + " is damaged at line " + std::to_string(i + 1) + ": \"" + lines[i] + "\"";
      return false;
    }
  }
  if (!haveSeries || !haveNext) {
    error =
        "The serial number file " + path + " is damaged: it lacks its " + (haveSeries ? "next" : "series") + " line";
    return false;
  }
  if (!(data.Series == series)) {
    error = "The serial number file " + path + " belongs to the series " + SeriesText(data.Series) + ", not " +
            SeriesText(series) + ": give that series, or remove the file to start a new one";
    return false;
  }
  why = Inconsistency(data, lines);
  if (why.empty()) return true;
  error = "The serial number file " + path + " is damaged " + why;
  return false;
}

bool WriteState(const std::string& path, const TStateData& data, std::string& error) {
  TStringList lines{kHeader, "series " + SeriesText(data.Series),
                    "next " + (data.Next ? std::to_string(*data.Next) : std::string("none"))};
  for (uint64_t number : data.Returned) lines.push_back("returned " + std::to_string(number));
  for (const auto& [number, process] : data.Reserved)
    lines.push_back("reserved " + std::to_string(number) + " " + std::to_string(process.Id) +
                    (process.Started ? " " + std::to_string(*process.Started) : std::string()));
  std::string why;
  if (SaveLinesToFile(path, lines, &why) && SyncFolderOf(path)) return true;
  error = "Cannot write the serial number file " + path +
          (why.empty() ? ": " + std::string(std::strerror(errno)) : ": " + why);
  return false;
}

// A process recorded by a reservation still runs.
bool StillRuns(const TProcess& process) { return ProcessStillRuns(process.Id, process.Started); }

// Numbers reserved by processes that have ended go back to the pool.
void ReturnAbandoned(TStateData& data) {
  for (auto it = data.Reserved.begin(); it != data.Reserved.end();) {
    if (!StillRuns(it->second)) {
      data.Returned.insert(it->first);
      it = data.Reserved.erase(it);
    } else {
      ++it;
    }
  }
}

using TChange = std::function<bool(TStateData&, std::string&)>;
using TWait = std::function<bool(const std::string&, int)>;

// Reads the state under the lock, lets change alter it, and writes it back.
bool Update(const std::string& path, const TSerialSeries& series, const TWait& onWait, const TChange& change,
            std::string& error) {
  std::string real;
  if (!ResolvePath(path, real, error)) return false;
  TLock lock(real + ".lock", onWait);
  if (!lock.Error().empty()) {
    error = lock.Error();
    return false;
  }
  TStateData data;
  return ReadState(real, series, data, error) && change(data, error) && WriteState(real, data, error);
}

}  // namespace

TSerialState::TSerialState(std::string path, TSerialSeries series) : FPath(std::move(path)), FSeries(series) {}

const char* TSerialState::Cancelled() { return "cancelled while waiting for the serial number file"; }

bool TSerialState::Take(uint64_t& number, std::string& error) {
  uint64_t taken = 0;
  const bool reserved = Update(
      FPath, FSeries, OnWait,
      [&](TStateData& data, std::string& why) {
        ReturnAbandoned(data);
        if (!data.Returned.empty()) {
          taken = *data.Returned.begin();
          data.Returned.erase(data.Returned.begin());
        } else if (!data.Next) {
          why = "The serial numbers of the series " + SeriesText(data.Series) + " are used up";
          return false;
        } else {
          taken = *data.Next;
          // The series' last number is handed out too; nothing follows it.
          if (taken > UINT64_MAX - data.Series.Step)
            data.Next.reset();
          else
            *data.Next += data.Series.Step;
        }
        const uint64_t self = static_cast<uint64_t>(getpid());
        data.Reserved[taken] = TProcess{self, ProcessStarted(self)};
        return true;
      },
      error);
  // Only a reservation the file holds is handed out.
  if (reserved) number = taken;
  return reserved;
}

namespace {

// Ends a reservation; a number given back goes to the returned ones.
TChange EndReservation(const std::string& path, uint64_t number, bool giveBack) {
  return [=](TStateData& data, std::string& why) {
    if (data.Reserved.erase(number) == 0) {
      why = "The serial number " + std::to_string(number) + " is not reserved in " + path;
      return false;
    }
    if (giveBack) data.Returned.insert(number);
    return true;
  };
}

}  // namespace

bool TSerialState::Commit(uint64_t number, std::string& error) {
  return Update(FPath, FSeries, OnWait, EndReservation(FPath, number, false), error);
}

bool TSerialState::GiveBack(uint64_t number, std::string& error) {
  return Update(FPath, FSeries, OnWait, EndReservation(FPath, number, true), error);
}

std::string SerialFileOfLog(const std::string& logPath) { return logPath + ".serial"; }

std::string FormerSerialFileProblem(const std::string& logPath) {
  const std::string name = ExtractFileName(logPath);
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return {};
  const std::string former = ExtractFilePath(logPath) + name.substr(0, dot) + ".serial";
  const std::string current = SerialFileOfLog(logPath);
  struct stat st {};
  if (lstat(former.c_str(), &st) != 0) return {};
  const std::string mend = lstat(current.c_str(), &st) != 0
                               ? "rename it to " + current
                               : "keep the one of the two with the higher next as " + current +
                                     ", without its returned lines, and remove "
                                     "the other";
  return "The serial numbers of the log " + logPath + " are kept in " + current + ", but " + former +
         " exists: earlier versions of the window kept them there, and going on without it would hand its numbers "
         "out again. Unless it belongs to another log, " +
         mend;
}
