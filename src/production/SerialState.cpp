#include "production/SerialState.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "base/TextFile.h"

namespace {

constexpr char kHeader[] = "quenzil serial numbers 1";
// Far more than the returned numbers of any bench; a bigger file is not ours.
constexpr size_t kMaxFileBytes = 4 << 20;

struct TStateData {
  TSerialSeries Series;
  uint64_t Next = 0;
  std::set<uint64_t> Returned;
  std::map<uint64_t, uint64_t> Reserved;  // number, process
};

std::string SeriesText(const TSerialSeries& series) {
  return std::to_string(series.Start) + ":" + std::to_string(series.Step);
}

// Holds the exclusive lock on the lock file for as long as it lives; the
// state file itself is replaced by each write, so it cannot carry the lock.
class TLock {
 public:
  explicit TLock(const std::string& path) {
    FFd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    while (FFd >= 0 && flock(FFd, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      const int saved = errno;
      close(FFd);
      FFd = -1;
      errno = saved;
    }
    if (FFd < 0) FError = "Cannot lock " + path + ": " + std::strerror(errno);
  }
  ~TLock() {
    if (FFd >= 0) close(FFd);
  }
  TLock(const TLock&) = delete;
  TLock& operator=(const TLock&) = delete;
  const std::string& Error() const { return FError; }

 private:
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
bool ParseLine(const std::string& line, TStateData& data, bool& haveSeries, bool& haveNext) {
  const std::vector<std::string> w = Words(line);
  uint64_t number = 0, process = 0;
  if (w.size() == 2 && w[0] == "series" && !haveSeries) {
    std::string ignored;
    return haveSeries = ParseSerialSeries(w[1], data.Series, ignored) && w[1].find(':') != std::string::npos;
  }
  if (w.size() == 2 && w[0] == "next" && !haveNext) return haveNext = ParseNumber(w[1], data.Next);
  if (w.size() == 2 && w[0] == "returned" && ParseNumber(w[1], number))
    return data.Returned.insert(number).second && !data.Reserved.count(number);
  if (w.size() == 3 && w[0] == "reserved" && ParseNumber(w[1], number) && ParseNumber(w[2], process) && process > 0)
    return data.Reserved.emplace(number, process).second && !data.Returned.count(number);
  return false;
}

// The file's state; a missing file starts the series. False, with the
// reason, for a file that cannot be read, is damaged or holds another series.
bool ReadState(const std::string& path, const TSerialSeries& series, TStateData& data, std::string& error) {
  data = TStateData{series, series.Start, {}, {}};
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 && errno == ENOENT) return true;
  TStringList lines;
  std::string why;
  if (!LoadLinesFromFile(path, lines, &why, kMaxFileBytes)) {
    error = "Cannot read the serial number file " + path + (why.empty() ? "" : ": " + why);
    return false;
  }
  bool haveSeries = false, haveNext = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const bool ok = i == 0 ? lines[i] == kHeader : ParseLine(lines[i], data, haveSeries, haveNext);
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
  return true;
}

bool WriteState(const std::string& path, const TStateData& data, std::string& error) {
  TStringList lines{kHeader, "series " + SeriesText(data.Series), "next " + std::to_string(data.Next)};
  for (uint64_t number : data.Returned) lines.push_back("returned " + std::to_string(number));
  for (auto [number, process] : data.Reserved)
    lines.push_back("reserved " + std::to_string(number) + " " + std::to_string(process));
  std::string why;
  if (SaveLinesToFile(path, lines, &why)) return true;
  error = "Cannot write the serial number file " + path + (why.empty() ? "" : ": " + why);
  return false;
}

// Numbers reserved by processes that have ended go back to the pool.
void ReturnAbandoned(TStateData& data) {
  for (auto it = data.Reserved.begin(); it != data.Reserved.end();) {
    const pid_t process = static_cast<pid_t>(it->second);
    if (static_cast<uint64_t>(process) == it->second && kill(process, 0) != 0 && errno == ESRCH) {
      data.Returned.insert(it->first);
      it = data.Reserved.erase(it);
    } else {
      ++it;
    }
  }
}

// Reads the state under the lock, lets change alter it, and writes it back.
bool Update(const std::string& path, const TSerialSeries& series,
            const std::function<bool(TStateData&, std::string&)>& change, std::string& error) {
  TLock lock(path + ".lock");
  if (!lock.Error().empty()) {
    error = lock.Error();
    return false;
  }
  TStateData data;
  return ReadState(path, series, data, error) && change(data, error) && WriteState(path, data, error);
}

// Ends a reservation; a number given back goes to the returned ones.
bool EndReservation(const std::string& path, const TSerialSeries& series, uint64_t number, bool giveBack,
                    std::string& error) {
  return Update(
      path, series,
      [&](TStateData& data, std::string& why) {
        if (data.Reserved.erase(number) == 0) {
          why = "The serial number " + std::to_string(number) + " is not reserved in " + path;
          return false;
        }
        if (giveBack) data.Returned.insert(number);
        return true;
      },
      error);
}

}  // namespace

TSerialState::TSerialState(std::string path, TSerialSeries series) : FPath(std::move(path)), FSeries(series) {}

bool TSerialState::Take(uint64_t& number, std::string& error) {
  uint64_t taken = 0;
  const bool reserved = Update(
      FPath, FSeries,
      [&](TStateData& data, std::string& why) {
        ReturnAbandoned(data);
        if (!data.Returned.empty()) {
          taken = *data.Returned.begin();
          data.Returned.erase(data.Returned.begin());
        } else {
          if (data.Next > UINT64_MAX - data.Series.Step) {
            why = "The serial numbers of the series " + SeriesText(data.Series) + " are used up";
            return false;
          }
          taken = data.Next;
          data.Next += data.Series.Step;
        }
        data.Reserved[taken] = static_cast<uint64_t>(getpid());
        return true;
      },
      error);
  // Only a reservation the file holds is handed out.
  if (reserved) number = taken;
  return reserved;
}

bool TSerialState::Commit(uint64_t number, std::string& error) {
  return EndReservation(FPath, FSeries, number, false, error);
}

bool TSerialState::GiveBack(uint64_t number, std::string& error) {
  return EndReservation(FPath, FSeries, number, true, error);
}
