// What a run adds for a production bench: the image's checksum in the
// result, a serial number written into each chip's image, and a log line for
// each chip.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>

#include "cli/ExitStatus.h"
#include "cli/Session.h"
#include "protocol/BoardModels.h"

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
  return ImageChecksum(Fm->Image, Fm->FuseEditFM.IDedit.Text, Fm->Config, Fm->Chip);
}

int CliSession::OpenProductionLog() {
  if (O.LogFile.empty()) return esSuccess;
  std::string error;
  FLog = std::make_unique<TProductionLog>();
  if (!FLog->Open(FLogPath, error)) return Say(esFileError, "the log cannot be written: " + error);
  if (!O.Serial.empty()) {
    TSerialSeries series;
    ParseSerialSeries(O.Serial, series, error);
    FSerialState = std::make_unique<TSerialState>(FLogPath + ".serial", series);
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
  if (!FSerialState->Take(number, error)) return Say(esFileError, "serial numbers: " + error);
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
  entry.Board = Fm ? BoardName(Fm->Engine.FBoardType) : "";
  entry.Chip = FChipName;
  entry.File = O.File.empty() ? "" : FileLabel;
  if (Checksum) {
    entry.Checksum = SumHex(*Checksum);
    entry.Crc32 = Crc32Hex(*Checksum);
  }
  if (FSerialNumber) entry.Serial = std::to_string(*FSerialNumber);
  entry.Operation = O.Command;
  entry.Outcome = LoggedOutcome(Fm ? Fm->Engine.Outcome : TOutcome(), status);
  if (status == esSuccess) entry.Outcome.Kind = TOutcomeKind::Completed;
  entry.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count() - FStarted;
  std::string error;
  if (FLog->Append(entry, error)) return status;
  // The bench stops here: no chip goes unrecorded.
  return WorstStatus(status, Say(esFileError, "the log cannot be written: " + error));
}
