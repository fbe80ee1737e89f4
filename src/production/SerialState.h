// The next serial number of a series, kept in a small text file so that a
// bench that stops and restarts, or several boards programming at once,
// never repeat or skip a number.
//
// The file (lines ended by CR LF):
//   quenzil serial numbers 1
//   series START:STEP          the series the file belongs to
//   next N                     the next number never handed out
//   returned N                 a number handed out whose chip failed (any count)
//   reserved N PID             a number a running process is programming (any count)
//
// Every change happens under an exclusive lock on the file named as the
// state file plus ".lock", and is written through a temporary file renamed
// over the old one. Take hands out the smallest returned number, else next
// (and advances next by STEP), and records it as reserved by this process.
// Commit forgets the reservation: the number is used. GiveBack moves it to
// the returned numbers. A reservation whose process no longer runs (killed
// while its chip was being programmed) is returned by the next Take: that
// chip never got its number.
#pragma once

#include <cstdint>
#include <string>

#include "production/SerialNumber.h"

class TSerialState {
 public:
  TSerialState(std::string path, TSerialSeries series);

  // Reserves a number for the next chip; false with the reason (the file is
  // damaged, belongs to another series, cannot be written, or the series is
  // used up).
  bool Take(uint64_t& number, std::string& error);
  // The chip got the number: it is never handed out again.
  bool Commit(uint64_t number, std::string& error);
  // The chip failed: the number goes to the next chip that asks.
  bool GiveBack(uint64_t number, std::string& error);

 private:
  std::string FPath;
  TSerialSeries FSeries;
};
