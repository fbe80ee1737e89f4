#include "production/ProductionLog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <iterator>
#include <vector>

#include "image/HexDigits.h"

namespace {

const char* const kColumns[] = {"time",         "port",         "board",           "chip",      "file",
                                "checksum",     "crc32",        "serial",          "operation", "result",
                                "failure_kind", "failure_area", "failure_address", "duration_s"};

std::string JoinLine(const std::vector<std::string>& fields) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ',';
    line += CsvField(fields[i]);
  }
  return line + "\r\n";
}

// Seconds with two decimals and a point whatever the locale.
std::string SecondsText(double seconds) {
  char text[32];
  auto result = std::to_chars(text, text + sizeof text, seconds, std::chars_format::fixed, 2);
  return std::string(text, result.ptr);
}

// One write of the whole text: a line written in pieces could interleave
// with another process's line.
bool WriteWhole(int fd, const std::string& text, const std::string& path, std::string& error) {
  ssize_t n;
  do n = write(fd, text.data(), text.size());
  while (n < 0 && errno == EINTR);
  if (n == static_cast<ssize_t>(text.size())) return true;
  error = "Cannot write to the log " + path + ": " +
          (n < 0 ? std::strerror(errno)
                 : "only " + std::to_string(n) + " of " + std::to_string(text.size()) + " bytes were written");
  return false;
}

}  // namespace

std::string CsvField(const std::string& text) {
  const bool quote = text.find_first_of(",\"\r\n") != std::string::npos ||
                     (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  if (!quote) return text;
  std::string field = "\"";
  for (char c : text) {
    if (c == '"') field += '"';
    field += c;
  }
  return field + "\"";
}

std::string IsoLocalTime(std::time_t time) {
  std::tm local{};
  localtime_r(&time, &local);
  char text[40];
  if (std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local) == 0) return {};
  // strftime gives +0100; ISO 8601's extended form wants +01:00.
  std::string iso = text;
  if (iso.size() >= 5) iso.insert(iso.size() - 2, ":");
  return iso;
}

std::string LogHeader() { return JoinLine(std::vector<std::string>(std::begin(kColumns), std::end(kColumns))); }

std::string LogLine(const TLogEntry& e) {
  const bool completed = e.Outcome.Kind == TOutcomeKind::Completed;
  const bool located = !completed && e.Outcome.Address >= 0;
  return JoinLine({IsoLocalTime(e.Time), e.Port, e.Board, e.Chip, e.File, e.Checksum, e.Crc32, e.Serial, e.Operation,
                   completed ? "ok" : "failed", completed ? "" : OutcomeKindName(e.Outcome.Kind),
                   completed ? "" : e.Outcome.Area, located ? "0x" + MyIntToHex(e.Outcome.Address, 4) : "",
                   SecondsText(e.Seconds)});
}

TProductionLog::~TProductionLog() {
  if (FFd >= 0) close(FFd);
}

bool TProductionLog::Open(const std::string& path, std::string& error) {
  if (FFd >= 0) close(FFd);
  FPath = path;
  FFd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (FFd < 0) {
    error = "Cannot open the log " + path + ": " + std::strerror(errno);
    return false;
  }
  // The lock keeps two processes that start together from both writing a
  // header; lines need none, each is one append.
  while (flock(FFd, LOCK_EX) != 0 && errno == EINTR) {
  }
  struct stat st {};
  const bool fresh = fstat(FFd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
  const bool ok = !fresh || WriteWhole(FFd, LogHeader(), path, error);
  flock(FFd, LOCK_UN);
  return ok;
}

bool TProductionLog::Append(const TLogEntry& entry, std::string& error) {
  if (FFd < 0) {
    error = "The log is not open";
    return false;
  }
  return WriteWhole(FFd, LogLine(entry), FPath, error);
}
