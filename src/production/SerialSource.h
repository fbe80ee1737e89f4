// Where a run's serial numbers come from: the file beside the log, or the
// line's database. Each keeps the same promises: no number twice, none
// skipped but the burned ones, a dead process's reservation handed out again.
#pragma once

#include <cstdint>
#include <string>

class TSerialSource {
 public:
  virtual ~TSerialSource() = default;
  // Reserves a number for the next chip; false with the reason.
  virtual bool Take(uint64_t& number, std::string& error) = 0;
  // The chip got the number: it is never handed out again.
  virtual bool Commit(uint64_t number, std::string& error) = 0;
  // The chip failed: the number goes to the next chip that asks.
  virtual bool GiveBack(uint64_t number, std::string& error) = 0;
  // The chip failed and its number is used up all the same.
  virtual bool Burn(uint64_t number, std::string& error) { return Commit(number, error); }
};
