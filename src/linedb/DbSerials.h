// Serial numbers from the line's database, for several stations at once.
// Take runs in one transaction that locks the series' row, so stations take
// turns: it first returns the reservations of stations that died (a process
// of this host that no longer runs, or any reservation whose lease ran out),
// then hands out the smallest returned number, else the series' next one,
// and records it as reserved by this station. Commit, Burn and GiveBack
// change only this station's own reservation.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

#include "production/SerialNumber.h"
#include "production/SerialSource.h"

class TPgConnection;

// A series as the database keeps it.
struct TDbSeries {
  std::string Name;
  TSerialSeries Numbers;
  int Width = 2;
  TSerialForm Form = TSerialForm::Retlw;
  int Address = 0;
  bool operator==(const TDbSeries&) const = default;
};

// Who reserves: the station's name, and the process, for a later Take on the
// same host to tell whether it still runs.
struct TDbStation {
  std::string Name;
  std::string Host;
  pid_t Pid = 0;
  std::optional<uint64_t> Started;
  // A reservation not settled by then goes to another station: far longer
  // than one chip takes.
  int LeaseSeconds = 600;
};

// This host's name.
std::string HostName();
// This process on this host, under the given name (the host name and the
// port when empty).
TDbStation ThisStation(const std::string& name, const std::string& port);

// The series stored under this name; false with the reason, and `found`
// false when there is none.
bool ReadDbSeries(TPgConnection& db, const std::string& name, TDbSeries& series, bool& found, std::string& error);
// The series as given, made when the database has none of that name; false
// with the reason when it cannot be read or written, or (differs set) when
// the database's is another.
bool EnsureDbSeries(TPgConnection& db, const TDbSeries& series, std::string& error, bool* differs = nullptr);
// "START:STEP, 2 bytes as retlw at 0x0100": what a mismatch shows.
std::string DbSeriesText(const TDbSeries& series);

class TDbSerials : public TSerialSource {
 public:
  TDbSerials(TPgConnection& db, std::string series, TDbStation station);
  bool Take(uint64_t& number, std::string& error) override;
  bool Commit(uint64_t number, std::string& error) override;
  bool GiveBack(uint64_t number, std::string& error) override;
  bool Burn(uint64_t number, std::string& error) override;

 private:
  bool Settle(uint64_t number, const char* state, std::string& error);
  bool ReturnAbandoned(std::string& error);
  TPgConnection& FDb;
  std::string FSeries;
  TDbStation FStation;
};
