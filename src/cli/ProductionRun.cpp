// What a run adds for a production bench: the image's checksum in the
// result, a serial number written into each chip's image, and a log line for
// each chip.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>

#include "base/BoardModels.h"
#include "cli/ExitStatus.h"
#include "cli/Session.h"
#include "linedb/DbSerials.h"
#include "linedb/LineLog.h"
#include "linedb/LineSchema.h"

namespace {

TSerialPlace PlaceOf(const TCliOptions& o) {
  TSerialPlace place;
  std::string error;
  TSerialSeries series;
  uint64_t address = 0;
  ParseSerialForm(o.SerialAs, place.Form, error);
  ParseSerialSeries(o.Serial, series, error);
  ParseNumber(o.SerialAt, address);
  place.Address = static_cast<int>(address);
  place.Width = o.SerialWidth > 0 ? o.SerialWidth : DefaultSerialWidth(series.Start);
  place.Overwrite = o.SerialOverwrite;
  return place;
}

// How a run that ended before any operation said so is logged.
TOutcome LoggedOutcome(const TOutcome& outcome, int status) {
  if (outcome.Kind != TOutcomeKind::None || status == esSuccess) return outcome;
  TOutcome o = outcome;
  o.Kind = status == esCancelled || status == esTerminated ? TOutcomeKind::Cancelled
           : status == esUnanswered                        ? TOutcomeKind::Refused
           : status == esBoardError                        ? TOutcomeKind::NoBoard
                                                           : TOutcomeKind::DataError;
  return o;
}

}  // namespace

std::optional<TImageChecksum> CliSession::ImageChecksumNow() const {
  if (!Fm) return std::nullopt;
  return ImageChecksum(Fm->Image, Fm->IdText(), Fm->Config, Fm->Chip.Geometry());
}

int CliSession::OpenProductionLog() {
  std::string error;
  if (!O.Serial.empty()) FPlace = PlaceOf(O);
  if (!O.LogFile.empty()) {
    FLog = std::make_unique<TProductionLog>();
    if (!FLog->Open(FLogPath, error)) return Say(esFileError, "the log cannot be written: " + error);
  }
  if (!O.DbUrl.empty()) return OpenLineDb();
  if (O.Serial.empty() || O.LogFile.empty()) return esSuccess;
  const std::string former = FormerSerialFileProblem(FLogPath);
  if (!former.empty()) return Say(esFileError, "serial numbers: " + former);
  TSerialSeries series;
  ParseSerialSeries(O.Serial, series, error);
  auto state = std::make_unique<TSerialState>(SerialFileOfLog(FLogPath), series);
  // Another process holding the file's lock is waited for as every wait of
  // the run is: Ctrl+C and SIGTERM end it, and after a moment it says whom
  // it waits for. A signal that came before the wait (a chip being given
  // back after Ctrl+C) does not end it; a second one stops the run anyway.
  state->OnWait = [this, before = false, said = false](const std::string& holder, int waitedMs) mutable {
    if (waitedMs == 0) {
      before = FInterrupted;
      said = false;
    }
    if (!said && waitedMs >= 1500) {
      said = true;
      Bar.ClearLine();
      std::cerr << "quenzil-cli: waiting for the serial number file "
                << ConsoleView::Printable(SerialFileOfLog(FLogPath))
                << (holder.empty() ? std::string() : ": " + holder + " holds its lock") << " (Ctrl+C cancels)\n";
    }
    Platform.RunUntil([] { return false; }, 100);
    return !FInterrupted || before;
  };
  FSerials = std::move(state);
  return esSuccess;
}

// Before the board is touched: a database that cannot be reached, or whose
// series is not the one asked for, stops the run here.
int CliSession::OpenLineDb() {
  std::string error;
  FDb = std::make_unique<TPgConnection>();
  if (!FDb->Open(O.DbUrl, error) || !CheckLineSchema(*FDb, error))
    return Say(esFileError, "the line's database: " + error);
  const TDbStation station = ThisStation(O.Station, FPortText);
  FStation = station.Name;
  Result["station"] = FStation;
  if (O.Series.empty()) return esSuccess;
  Result["series"] = O.Series;
  if (FPlace) {
    TDbSeries wanted{O.Series, {}, FPlace->Width, FPlace->Form, FPlace->Address};
    ParseSerialSeries(O.Serial, wanted.Numbers, error);
    // A dry run changes nothing, in the database either: it only compares.
    bool differs = false, found = false;
    TDbSeries stored;
    if (O.DryRun && ReadDbSeries(*FDb, O.Series, stored, found, error) && (!found || stored == wanted))
      return esSuccess;
    if (!EnsureDbSeries(*FDb, wanted, error, &differs))
      return Say(differs ? esUsage : esFileError, "the line's database: " + error);
  } else {
    TDbSeries stored;
    bool found = false;
    if (!ReadDbSeries(*FDb, O.Series, stored, found, error)) return Say(esFileError, "the line's database: " + error);
    if (!found)
      return Say(esUsage,
                 "the line's database has no series " + O.Series + ": give --serial and --serial-at to start it");
    TSerialPlace place;
    place.Form = stored.Form;
    place.Address = stored.Address;
    place.Width = stored.Width;
    place.Overwrite = O.SerialOverwrite;
    FPlace = place;
  }
  FSerials = std::make_unique<TDbSerials>(*FDb, O.Series, station);
  return esSuccess;
}

int CliSession::CheckSerialPlace() {
  if (!FPlace) return esSuccess;
  const std::string why = ::CheckSerialPlace(*FPlace, Fm->Chip, Fm->Image);
  if (why.empty()) return esSuccess;
  return Say(esUsage, (O.SerialAt.empty() ? "the series " + O.Series : "--serial-at " + O.SerialAt) + ": " + why);
}

int CliSession::TakeSerial() {
  if (!FSerials || !FPlace) return esSuccess;
  std::string error;
  uint64_t number = 0;
  if (!FSerials->Take(number, error))
    return error == TSerialState::Cancelled() ? Interrupted() : Say(esFileError, "serial numbers: " + error);
  FSerialNumber = number;
  Result["serial"] = number;
  const std::string why = PlaceSerial(*FPlace, number, Fm->Chip, Fm->Image);
  if (!why.empty()) {
    SettleSerial(false);
    return Say(esUsage, "serial number " + std::to_string(number) + ": " + why);
  }
  return esSuccess;
}

int CliSession::SettleSerial(bool programmed) {
  if (!FSerials || !FSerialNumber) return esSuccess;
  std::string error;
  const uint64_t number = *FSerialNumber;
  // A chip that failed leaves its number to the next unless told otherwise.
  const bool used = programmed || O.SerialBurnFailed;
  const bool ok = programmed           ? FSerials->Commit(number, error)
                  : O.SerialBurnFailed ? FSerials->Burn(number, error)
                                       : FSerials->GiveBack(number, error);
  if (!used) {
    Result.erase("serial");
    FSerialNumber.reset();
  }
  if (ok) return esSuccess;
  // A reservation left behind goes to the next chip once this process has
  // ended: the chip that holds the number does not count as done.
  if (programmed)
    return Say(esFileError, "serial numbers: " + error + "; the chip holds serial number " + std::to_string(number) +
                                " but it is not recorded as used: set the chip aside, its number goes to the next");
  std::cerr << "quenzil-cli: error: serial numbers: " << ConsoleView::Printable(error) << "\n";
  return esSuccess;
}

int CliSession::AppendLogLine(int status) {
  if ((!FLog && !FDb) || !FReachedBoard || O.DryRun) return status;
  TLogEntry entry;
  entry.Time = std::time(nullptr);
  entry.Port = Result.contains("device") ? FPortText + " " + Result["device"].get<std::string>() : FPortText;
  entry.Board = Fm ? BoardName(Fm->Engine.BoardType()) : "";
  entry.Chip = FChipName;
  entry.File = O.File.empty() ? "" : FileLabel;
  if (Checksum) {
    entry.Checksum = SumHex(*Checksum);
    entry.Crc32 = Crc32Hex(*Checksum);
  }
  // The image as programmed, its serial number in.
  if (O.Command == "program")
    if (const auto chip = ImageChecksumNow()) {
      entry.ChipChecksum = SumHex(*chip);
      entry.ChipCrc32 = Crc32Hex(*chip);
    }
  if (FSerialNumber) entry.Serial = std::to_string(*FSerialNumber);
  entry.Operation = O.Command;
  entry.Outcome = LoggedOutcome(Fm ? Fm->LastOutcome() : TOutcome(), status);
  if (status == esSuccess) entry.Outcome.Kind = TOutcomeKind::Completed;
  entry.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count() - FStarted;
  std::string error;
  // An earlier failure stays in sight when the log's becomes the closing message.
  const auto sayAlso = [&](const std::string& message) {
    if (status != esSuccess && !FSummary.empty())
      std::cerr << "quenzil-cli: error: " << ConsoleView::Printable(FSummary) << "\n";
    return Say(esFileError, message);
  };
  // The bench stops here: no chip goes unrecorded.
  if (FLog && !FLog->Append(entry, error)) status = WorstStatus(status, sayAlso("the log cannot be written: " + error));
  if (FDb && !AppendLogRow(*FDb, entry, FStation, O.Series, error))
    status = WorstStatus(status, sayAlso("the line's database: " + error));
  return status;
}
