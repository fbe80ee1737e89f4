// What a run adds for a production bench: the image's checksum in the
// result, a serial number written into each chip's image, and a log line for
// each chip.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>

#include "cli/ExitStatus.h"
#include "cli/Session.h"
#include "base/BoardModels.h"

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
  if (O.LogFile.empty()) return esSuccess;
  std::string error;
  FLog = std::make_unique<TProductionLog>();
  if (!FLog->Open(FLogPath, error)) return Say(esFileError, "the log cannot be written: " + error);
  if (!O.Serial.empty()) {
    const std::string former = FormerSerialFileProblem(FLogPath);
    if (!former.empty()) return Say(esFileError, "serial numbers: " + former);
    TSerialSeries series;
    ParseSerialSeries(O.Serial, series, error);
    FSerialState = std::make_unique<TSerialState>(SerialFileOfLog(FLogPath), series);
    // Another process holding the file's lock is waited for as every wait of
    // the run is: Ctrl+C and SIGTERM end it, and after a moment it says whom
    // it waits for. A signal that came before the wait (a chip being given
    // back after Ctrl+C) does not end it; a second one stops the run anyway.
    FSerialState->OnWait = [this, before = false, said = false](const std::string& holder, int waitedMs) mutable {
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
  }
  return esSuccess;
}

int CliSession::CheckSerialPlace() {
  if (O.Serial.empty()) return esSuccess;
  const std::string why = ::CheckSerialPlace(PlaceOf(O), Fm->Chip, Fm->Image);
  return why.empty() ? esSuccess : Say(esUsage, "--serial-at " + O.SerialAt + ": " + why);
}

int CliSession::TakeSerial() {
  if (!FSerialState) return esSuccess;
  std::string error;
  uint64_t number = 0;
  if (!FSerialState->Take(number, error))
    return error == TSerialState::Cancelled() ? Interrupted() : Say(esFileError, "serial numbers: " + error);
  FSerialNumber = number;
  Result["serial"] = number;
  const std::string why = PlaceSerial(PlaceOf(O), number, Fm->Chip, Fm->Image);
  if (!why.empty()) {
    SettleSerial(false);
    return Say(esUsage, "serial number " + std::to_string(number) + ": " + why);
  }
  return esSuccess;
}

void CliSession::SettleSerial(bool programmed) {
  if (!FSerialState || !FSerialNumber) return;
  std::string error;
  // A chip that failed leaves its number to the next unless told otherwise.
  const bool used = programmed || O.SerialBurnFailed;
  const bool ok = used ? FSerialState->Commit(*FSerialNumber, error) : FSerialState->GiveBack(*FSerialNumber, error);
  if (!ok) std::cerr << "quenzil-cli: error: serial numbers: " << ConsoleView::Printable(error) << "\n";
  if (!used) Result.erase("serial");
  if (!used) FSerialNumber.reset();
}

int CliSession::AppendLogLine(int status) {
  if (!FLog || !FReachedBoard || O.DryRun) return status;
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
  if (FLog->Append(entry, error)) return status;
  // The bench stops here: no chip goes unrecorded.
  return WorstStatus(status, Say(esFileError, "the log cannot be written: " + error));
}
