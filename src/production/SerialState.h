// The next serial number of a series, kept in a small text file so that a
// bench that stops and restarts, or several boards programming at once,
// never repeat or skip a number.
//
// The file (lines ended by CR LF):
//   quenzil serial numbers 1
//   series START:STEP          the series the file belongs to
//   next N                     the next number never handed out ("none" once
//                              the series' last number was)
//   returned N                 a number handed out whose chip failed (any count)
//   reserved N PID [STARTED]   a number a running process is programming, with
//                              the process's start time since boot in clock
//                              ticks (any count)
//
// Every number in the file belongs to the series, and returned and reserved
// ones lie below next: a file that breaks this would hand a number out twice
// and is refused. A link is followed to its file, which must be a regular
// file with one name. Every change happens under an exclusive lock on the
// file named as that file plus ".lock" (which holds the locking process's
// ID), and is written through a temporary file renamed over the old one, its
// folder synced. Take hands out the smallest returned number, else next (and
// advances next by STEP), and records it as reserved by this process. Commit
// forgets the reservation: the number is used. GiveBack moves it to the
// returned numbers. A reservation whose process no longer runs (killed while
// its chip was being programmed) is returned by the next Take: that chip
// never got its number.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "production/SerialNumber.h"
#include "production/SerialSource.h"

class TSerialState : public TSerialSource {
 public:
  TSerialState(std::string path, TSerialSeries series);

  // Called about every 0.1 s while another process holds the lock, with who
  // holds it ("process 1234", empty when unknown) and how long this wait
  // has lasted (0 on its first call). It waits a little itself and returns
  // false to give up, which fails the change with Cancelled(). Without it
  // the wait only sleeps.
  std::function<bool(const std::string& holder, int waitedMs)> OnWait;
  // The error of a change given up while waiting for the lock.
  static const char* Cancelled();

  // Reserves a number for the next chip; false with the reason (the file is
  // damaged, belongs to another series, cannot be written, or the series is
  // used up).
  bool Take(uint64_t& number, std::string& error) override;
  // The chip got the number: it is never handed out again.
  bool Commit(uint64_t number, std::string& error) override;
  // The chip failed: the number goes to the next chip that asks.
  bool GiveBack(uint64_t number, std::string& error) override;

 private:
  std::string FPath;
  TSerialSeries FSeries;
};

// The serial number file of a log: the log's name with ".serial" added.
std::string SerialFileOfLog(const std::string& logPath);
// Empty, or why the log's numbers cannot be taken: a file under the name
// earlier versions of the window gave them (the log's extension replaced by
// ".serial") would be left behind, and with it numbers already handed out.
std::string FormerSerialFileProblem(const std::string& logPath);
