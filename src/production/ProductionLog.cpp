/*
 * Formats a chip's entry as one CSV line and appends it to a file that several processes may
 * share. Open accepts only a regular file and, under a lock, gives an empty one its header; Append
 * then writes and syncs a line for each entry. Header and entries both pass through JoinLine,
 * which quotes the fields, and WriteWhole, which sends the text in one write.
 */
#include "production/ProductionLog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

#include "base/PrintableText.h"
#include "image/HexDigits.h"
#include "production/FolderSync.h"

namespace {

// LogLine lists its 16 values in this same order; nothing checks it, so a column must be added in
// both places.
const char* const kColumns[] = {"time",         "port",         "board",           "chip",       "file",
                                "checksum",     "crc32",        "serial",          "operation",  "result",
                                "failure_kind", "failure_area", "failure_address", "duration_s", "chip_checksum",
                                "chip_crc32"};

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
  // An interrupted write that returns -1 has written nothing, so repeating it cannot double the
  // line.
  do n = write(fd, text.data(), text.size());
  while (n < 0 && errno == EINTR);
  // A short write is reported, not continued: the rest could land behind another process's line.
  if (n == static_cast<ssize_t>(text.size())) return true;
  error = "Cannot write to the log " + path + ": " +
          (n < 0 ? std::strerror(errno)
                 : "only " + std::to_string(n) + " of " + std::to_string(text.size()) + " bytes were written");
  return false;
}

// A name or text as the log keeps it: no control bytes, and no formula.
std::string LogText(const std::string& text) {
  // Control bytes go first, so the test below sees the character that will really lead the field:
  // "-5V" is logged as "'-5V".
  std::string field = PrintableText(text, false);
  if (!field.empty() && std::string_view("=+-@").find(field.front()) != std::string_view::npos) field.insert(0, "'");
  return field;
}

}  // namespace

std::string CsvField(const std::string& text) {
  const bool quote = text.find_first_of(",\"\r\n") != std::string::npos ||
                     (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  if (!quote) return text;
  std::string field = "\"";
  for (char c : text) {
    // A quote inside is doubled, so 5" disk becomes "5"" disk".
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
  // The colon goes before the last two digits: +0100 becomes +01:00.
  if (iso.size() >= 5) iso.insert(iso.size() - 2, ":");
  return iso;
}

std::string LogHeader() { return JoinLine(std::vector<std::string>(std::begin(kColumns), std::end(kColumns))); }

std::string LogLine(const TLogEntry& e) {
  const bool completed = e.Outcome.Kind == TOutcomeKind::Completed;
  const bool located = !completed && e.Outcome.Address >= 0;
  return JoinLine({IsoLocalTime(e.Time), LogText(e.Port), LogText(e.Board), LogText(e.Chip), LogText(e.File),
                   e.Checksum, e.Crc32, e.Serial, LogText(e.Operation), completed ? "ok" : "failed",
                   completed ? "" : OutcomeKindName(e.Outcome.Kind), completed ? "" : LogText(e.Outcome.Area),
                   located ? "0x" + MyIntToHex(e.Outcome.Address, 4) : "", SecondsText(e.Seconds), e.ChipChecksum,
                   e.ChipCrc32});
}

TProductionLog::~TProductionLog() { Close(); }

void TProductionLog::Close() {
  // Resetting the descriptor lets Open and the destructor call this whether or not a file is open.
  if (FFd >= 0) close(FFd);
  FFd = -1;
}

bool TProductionLog::Open(const std::string& path, std::string& error) {
  Close();
  FPath = path;
  // Without blocking: a pipe with no reader would hold the run in open.
  struct stat st {};
  const bool named = stat(path.c_str(), &st) == 0;
  // A path that exists but is no regular file is not opened at all and is refused below. O_APPEND
  // makes each write go to the file's current end, which shared use depends on.
  if (!named || S_ISREG(st.st_mode))
    FFd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
  // The opened file is examined again because the path may have changed since stat. If that fails,
  // mode 0 counts as not regular and leads to the refusal.
  if (FFd >= 0 && fstat(FFd, &st) != 0) st.st_mode = 0;
  if ((named || FFd >= 0) && !S_ISREG(st.st_mode)) {
    error = "Cannot use " + path + " as the log: it is " +
            (S_ISFIFO(st.st_mode)  ? "a named pipe"
             : S_ISDIR(st.st_mode) ? "a folder"
                                   : "not a regular file") +
            "; give a regular file";
    Close();
    return false;
  }
  // errno is still the one open left: no system call comes between on this path.
  if (FFd < 0) {
    error = "Cannot open the log " + path + ": " + std::strerror(errno);
    return false;
  }
  // The lock keeps two processes that start together from both writing a
  // header; lines need none, each is one append.
  while (flock(FFd, LOCK_EX) != 0 && errno == EINTR) {
  }
  // The size must be read under the lock: a process that waited then sees the first one's header
  // and adds none.
  const bool fresh = fstat(FFd, &st) == 0 && st.st_size == 0;
  bool ok = !fresh || WriteWhole(FFd, LogHeader(), path, error);
  // A new log must still be there after a power cut, with its header.
  if (ok && fresh && (fdatasync(FFd) != 0 || !SyncFolderOf(path))) {
    // SyncFolderOf keeps its errno across closing the folder, so the reason is right whichever
    // sync failed.
    error = "Cannot write to the log " + path + ": " + std::strerror(errno);
    ok = false;
  }
  // Without this the lock would last as long as the file stays open, and other processes would
  // hang in Open.
  flock(FFd, LOCK_UN);
  return ok;
}

bool TProductionLog::Append(const TLogEntry& entry, std::string& error) {
  if (FFd < 0) {
    error = "The log is not open";
    return false;
  }
  if (!WriteWhole(FFd, LogLine(entry), FPath, error)) return false;
  // When this sync fails the line is already in the file, so appending the entry again would log
  // the chip twice.
  if (fdatasync(FFd) == 0) return true;
  error = "Cannot write to the log " + FPath + ": " + std::strerror(errno);
  return false;
}
