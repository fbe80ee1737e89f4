/*
 * Tells a running process from a later one given the same ID by comparing start times taken from
 * /proc.
 */
#include "production/RunningProcess.h"

#include <signal.h>
#include <sys/types.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "production/SerialNumber.h"

std::optional<uint64_t> ProcessStarted(uint64_t process) {
  std::ifstream in("/proc/" + std::to_string(process) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command name, field 2, may hold spaces and parentheses.
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  // The text after the command name begins at field 3, so the 20th word read is field 22.
  for (int i = 3; i <= 22 && fields >> field; ++i)
    if (i == 22) {
      uint64_t started = 0;
      if (ParseNumber(field, started)) return started;
    }
  return std::nullopt;
}

bool ProcessStillRuns(uint64_t process, std::optional<uint64_t> started) {
  const pid_t id = static_cast<pid_t>(process);
  if (static_cast<uint64_t>(id) != process || id <= 0) return false;
  // Signal 0 only tests for existence. Another error, such as EPERM for another user's process,
  // still means that it exists.
  if (kill(id, 0) != 0 && errno == ESRCH) return false;
  if (!started) return true;
  const std::optional<uint64_t> now = ProcessStarted(process);
  return !now || *now == *started;
}
