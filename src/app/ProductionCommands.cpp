// What a production bench adds to the window: the image's checksums below the
// status line, the Production dialog, and for automatic programming a serial
// number in each chip and a log line for each.
#include <chrono>

#include "app/LineCountsLabel.h"
#include "app/ProductionRun.h"
#include "app/TProjFm.h"
#include "base/BoardModels.h"
#include "base/FileUtils.h"
#include "linedb/DbSerials.h"
#include "linedb/LineLog.h"
#include "linedb/LineSchema.h"
#include "production/ImageChecksum.h"
#include "production/SerialState.h"

namespace {

// Directories are dropped and the names joined with a plus: "/a/x.hex" and "/b/y.hex" give
// "x.hex+y.hex". An empty list gives an empty string.
std::string FileNames(const TStringList& names) {
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : "+") + ExtractFileName(name);
  return joined;
}

}  // namespace

// When no checksum can be had for the image and chip, the label is emptied, so a stale value never
// stays on show.
void TProjFm::ShowChecksum() {
  const auto checksum = ImageChecksum(Image, FuseEditFM.IDedit.Text, Config, Chip.Geometry());
  Ctl.ChecksumLabel.Caption = checksum ? ChecksumText(*checksum) : std::string();
}

// The accepted settings take effect in memory before they are written, so a failed save still
// leaves them in force for this session.
void TProjFm::Production1Click() {
  ProductionFm.Show(Production);
  if (View.ShowModal(ProductionFm) != mrOk) return;
  Production = ProductionFm.Settings;
  std::string error;
  if (!SaveProductionSettings(FExeDir + "production.txt", Production, &error))
    View.MessageDlg("The production settings could not be saved", mtError, mbOK, error);
}

// Builds the run in a local object and hands it to FProductionRun only at the end, so a refusal at
// any step leaves no run behind. True with no run means that nothing was asked for: the per-chip
// methods then do nothing.
bool TProjFm::StartProductionRun() {
  FProductionRun.reset();
  if (!Production.Serial && !Production.Log && Production.DbUrl.empty()) return true;
  auto run = std::make_unique<TProductionRun>();
  const auto refuse = [this](const std::string& why) {
    View.MessageDlg(why, mtError, mbOK);
    return false;
  };
  std::string error;
  if (Production.Serial) {
    TSerialSeries series;
    uint64_t address = 0;
    if (!ParseSerialSeries(Production.Series, series, error)) return refuse(error);
    // The bound is checked on the 64-bit value, before the cast to int below could change it.
    if (!ParseNumber(Production.Address, address) || address > 0xFFFF)
      return refuse("Invalid serial number address \"" + Production.Address + "\"");
    run->Place = TSerialPlace{Production.Form, static_cast<int>(address),
                              Production.Width > 0 ? Production.Width : DefaultSerialWidth(series.Start), false,
                              Production.Overwrite};
    error = CheckSerialPlace(run->Place, Chip, Image);
    if (!error.empty()) return refuse(error);
    // With a database only the series definition is prepared here; OpenLineDb makes the number
    // source once the connection is open. Without one, the source is the serial number file.
    if (!Production.DbUrl.empty()) {
      if (Production.DbSeries.empty()) return refuse("Give the name of the series in Options > Production");
      run->SeriesDef = TDbSeries{Production.DbSeries, series, run->Place.Width, run->Place.Form, run->Place.Address};
    } else if (Production.Log) {
      error = FormerSerialFileProblem(Production.LogFile);
      if (!error.empty()) return refuse(error);
    }
    if (Production.DbUrl.empty())
      run->Serials = std::make_unique<TSerialState>(SerialNumberFile(Production, FExeDir), series);
    run->BurnFailed = Production.BurnFailed;
  }
  if (Production.Log && !run->Log.emplace().Open(Production.LogFile, error)) return refuse(error);
  if (!Production.DbUrl.empty() && !OpenLineDb(*run, error)) return refuse("The line's database: " + error);
  FProductionRun = std::move(run);
  return true;
}

// Before the first chip: a database that cannot be reached, or whose series
// is not the one set, keeps automatic programming from starting.
bool TProjFm::OpenLineDb(TProductionRun& run, std::string& error) {
  // Db is declared before Serials in TProductionRun and so is destroyed after it; keep that order,
  // as the number source is built on this connection.
  run.Db = std::make_unique<TPgConnection>();
  if (!run.Db->Open(Production.DbUrl, error) || !CheckLineSchema(*run.Db, error)) return false;
  // "COM 3" gives "3"; a caption without that prefix gives an empty port.
  const std::string port = Ctl.ComLabel.Caption.rfind("COM ", 0) == 0 ? Ctl.ComLabel.Caption.substr(4) : "";
  const TDbStation station = ThisStation(Production.Station, port);
  run.Station = station.Name;
  run.Series = Production.DbSeries;
  // Without serial numbers the database serves only for the log rows, so no series has to exist.
  if (!run.SeriesDef) return true;
  if (!EnsureDbSeries(*run.Db, *run.SeriesDef, error)) return false;
  run.Serials = std::make_unique<TDbSerials>(*run.Db, run.Series, station);
  return true;
}

// Runs before each chip and pairs with EndProductionChip, which settles the number taken here and
// restores the image. False means that the chip must not be programmed; true is also the answer
// when there is no run or automatic programming is off.
bool TProjFm::PrepareProductionChip() {
  TProductionRun* run = FProductionRun.get();
  if (!run || !Ctl.AutoProgram.Checked) return true;
  // Ends automatic programming: the board is reset and the run ends with it.
  const auto stop = [this](const std::string& why) {
    if (!why.empty()) View.MessageDlg(why, mtError, mbOK);
    Engine.ResetSerial(true);
    return false;
  };
  // EndProductionChip has already shown the reason when it set Stopped, so no second message
  // appears.
  if (run->Stopped) return stop("");
  // The firmware's checksums, the same for every chip of the run.
  const auto checksum = ImageChecksum(Image, FuseEditFM.IDedit.Text, Config, Chip.Geometry());
  run->Checksum = checksum ? SumHex(*checksum) : std::string();
  run->Crc32 = checksum ? Crc32Hex(*checksum) : std::string();
  // This copy must be taken before PlaceSerial writes into Image, or the next chip would start
  // with this chip's number in it.
  run->Unnumbered = Image;
  run->Number.reset();
  if (run->Serials) {
    uint64_t number = 0;
    std::string error;
    if (!run->Serials->Take(number, error)) return stop(run->Db ? "The line's database: " + error : error);
    error = PlaceSerial(run->Place, number, Chip, Image);
    if (!error.empty()) {
      // The number did not reach a chip, so it is returned. A failure to return it is dropped in
      // favour of the placing error, which is the one shown.
      std::string ignored;
      run->Serials->GiveBack(number, ignored);
      return stop(error);
    }
    run->Number = number;
  }
  // Only a placed number changes the image; otherwise the first checksum is reused and both pairs
  // in the log are equal.
  const auto numbered = run->Number ? ImageChecksum(Image, FuseEditFM.IDedit.Text, Config, Chip.Geometry()) : checksum;
  run->ChipChecksum = numbered ? SumHex(*numbered) : std::string();
  run->ChipCrc32 = numbered ? Crc32Hex(*numbered) : std::string();
  // Set only once everything has succeeded, so that after an early stop EndProductionChip finds
  // nothing to settle.
  run->ChipStarted = true;
  run->Start = std::chrono::steady_clock::now();
  return true;
}

// Settles the chip that PrepareProductionChip began: image first, then the serial number, then the
// log and the counts. The image is restored before anything that can fail.
void TProjFm::EndProductionChip(bool programmed) {
  TProductionRun* run = FProductionRun.get();
  if (!run || !run->ChipStarted) return;
  // Cleared at once, so a second call for the same chip cannot settle its number or log it twice.
  run->ChipStarted = false;
  // The next chip starts from the image without this chip's number.
  Image.FRomData = run->Unnumbered.FRomData;
  Image.FEepromData = run->Unnumbered.FEepromData;

  // A chip the user chose not to program holds no number and made no line.
  const bool skipped = Engine.ChipSkipped();
  std::string error;
  if (run->Number) {
    // A programmed chip commits its number. A failed one burns it when BurnFailed is set, and
    // otherwise gives it back for reuse; a skipped chip gives it back whatever BurnFailed says.
    const bool ok = programmed                    ? run->Serials->Commit(*run->Number, error)
                    : run->BurnFailed && !skipped ? run->Serials->Burn(*run->Number, error)
                                                  : run->Serials->GiveBack(*run->Number, error);
    if (!ok) {
      // The chip is still logged below; the run ends when PrepareProductionChip is next called.
      run->Stopped = true;
      View.MessageDlg(run->Db ? "The line's database: " + error : error, mtError, mbOK);
    }
  }
  if ((!run->Log && !run->Db) || skipped) return;
  TLogEntry entry;
  entry.Time = std::time(nullptr);
  entry.Port = Ctl.ComLabel.Caption;
  entry.Board = BoardName(Engine.BoardType());
  entry.Chip = Ctl.ChipSelect.Text();
  entry.File = FileNames(Image.FHexFiles);
  entry.Checksum = run->Checksum;
  entry.Crc32 = run->Crc32;
  entry.ChipChecksum = run->ChipChecksum;
  entry.ChipCrc32 = run->ChipCrc32;
  entry.Serial = run->Number ? std::to_string(*run->Number) : std::string();
  entry.Operation = "program";
  entry.Outcome = Engine.Outcome();
  // The caller's verdict overrides the kind held by the engine, while the outcome's other fields
  // are kept.
  if (programmed) entry.Outcome.Kind = TOutcomeKind::Completed;
  entry.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - run->Start).count();
  // A chip that cannot be logged stops the run before the next.
  std::string why;
  // The file comes first, and the database row is added only if that succeeded, so one failure
  // gives one message. The number has been settled by now and stays so even if logging fails.
  if (run->Log && !run->Log->Append(entry, error)) why = error;
  if (why.empty() && run->Db && !AppendLogRow(*run->Db, entry, run->Station, run->Series, error))
    why = "The line's database: " + error;
  if (!why.empty()) {
    run->Stopped = true;
    View.MessageDlg(why, mtError, mbOK);
    return;
  }
  // Every station of the line sees the line's totals, this chip's row in.
  if (run->Db) {
    Ctl.CountLabel.Caption = WithLineCounts(Ctl.CountLabel.Caption, *run->Db, run->Series);
    FlyForm.CountLabel.Caption = Ctl.CountLabel.Caption;
  }
}

// Replaces the whole caption, including line totals added by EndProductionChip. With 3 and 1 it
// reads "Done 3  Failed 1".
void TProjFm::ShowChipCounts(int done, int failed) {
  Ctl.CountLabel.Caption = "Done " + std::to_string(done) + "  Failed " + std::to_string(failed);
  FlyForm.CountLabel.Caption = Ctl.CountLabel.Caption;
}
