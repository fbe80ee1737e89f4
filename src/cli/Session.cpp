#include "cli/Session.h"

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "app/ProDat.h"
#include "base/FileUtils.h"
#include "base/TextFile.h"
#include "cli/ExitStatus.h"
#include "cli/SimChipFile.h"
#include "image/HexReader.h"
#include "protocol/BoardModels.h"
#include "serial/TraceLog.h"
#include "sim/SimulatedBoard.h"

namespace {

double Seconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

Progress::TMode ProgressMode(const TCliOptions& o) {
  if (o.Quiet) return Progress::Silent;
  return isatty(STDERR_FILENO) ? Progress::Bar : Progress::Lines;
}

// The full name, or empty (and why in error) when the working folder is gone.
std::string Absolute(const std::string& path, std::string& error) {
  std::error_code ec;
  const std::string full = std::filesystem::absolute(path, ec).string();
  if (ec) error = path + ": cannot tell its full name: " + ec.message();
  return ec ? std::string() : full;
}

// A port given as a number 1 to 9, or -1.
int PortNumber(const std::string& text) {
  if (text.size() != 1 || text[0] < '1' || text[0] > '9') return -1;
  return text[0] - '0';
}

}  // namespace

CliSession::CliSession(const TCliOptions& options, const std::string& programDir)
    : O(options),
      View(options.Answers, options.Quiet, isatty(STDIN_FILENO) != 0),
      Bar(ProgressMode(options), options.Verbose),
      FProgramDir(IncludeTrailingPathDelimiter(programDir)) {
  if (!O.File.empty()) FilePath = Absolute(O.File, FNameError);
  if (auto chip = Platform.GetEnv("QUENZIL_SIM_CHIP"); chip && !chip->empty())
    FSimChipFile = Absolute(*chip, FNameError);
}

CliSession::~CliSession() {
  Fm.reset();
  std::error_code ec;  // a destructor must not throw: what cannot go stays
  if (!FChipFileDir.empty()) std::filesystem::remove_all(FChipFileDir, ec);
  if (ec)
    std::cerr << "quenzil-cli: cannot remove " << ConsoleView::Printable(FChipFileDir) << ": " << ec.message() << "\n";
}

int CliSession::Say(int status, const std::string& message) {
  Bar.ClearLine();
  // Messages carry file, chip and pattern names as given.
  if (status != esSuccess || !O.Quiet)
    std::cerr << "quenzil-cli: " << (status == esSuccess ? "" : "error: ") << ConsoleView::Printable(message) << "\n";
  Result["message"] = message;
  return status;
}

int CliSession::CommonOutcome(size_t firstMessage) {
  if (FInterrupted) return Say(esCancelled, "cancelled; the board was reset");
  if (View.Unanswered) {
    Result["message"] = "a question was left unanswered";
    return esUnanswered;
  }
  const TOutcomeKind kind = Fm->Engine.Outcome.Kind;
  const bool failed = kind == TOutcomeKind::Difference || kind == TOutcomeKind::WriteFailure ||
                      kind == TOutcomeKind::Refused || kind == TOutcomeKind::Cancelled;
  // The message shown goes into the result as it stands; what it says decides nothing.
  for (const ConsoleView::Message& m : View.Since(firstMessage)) {
    if (m.Type != mtError) continue;
    Result["message"] = ConsoleView::Lines(m.Text);
    return IsBoardFailure(kind) ? esBoardError : esFailed;
  }
  if (IsBoardFailure(kind)) return esBoardError;
  return failed ? esFailed : esSuccess;
}

void CliSession::ObserveProgress() {
  if (!FOperationRunning && !FConnecting) return;
  Bar.Observe(Fm->Ctl.StatusLabel.Caption, Fm->Ctl.ProgressBar1.Position, Fm->Ctl.ProgressBar1.Max);
}

size_t CliSession::RunOperation(const std::function<void()>& click) {
  const size_t first = View.Messages.size();
  Fm->Engine.Outcome = TOutcome();
  FOperationRunning = true;
  click();
  ObserveProgress();
  // The watchdog brings every operation back to idle: a silent board is
  // probed, then reset, then reported.
  Platform.RunUntil([this] { return Idle() || FInterrupted; });
  // Ctrl+C ends any step, not only those that wait for data.
  if (!Idle()) {
    Fm->Engine.CancelAnyStep();
    Platform.RunUntil([this] { return Idle(); });
  }
  FOperationRunning = false;
  Bar.Finish();
  return first;
}

void CliSession::HardStop() {
  // The second Ctrl+C: the port gets its settings back, nothing else waits.
  Bar.ClearLine();
  std::cerr << "quenzil-cli: stopped\n";
  if (Fm) Fm->Serial1.SetActive(false);
  std::_Exit(esCancelled);
}

void CliSession::ReadSettings() {
  // The window's settings are the defaults; the command line overrides them
  // and nothing is written back.
  TProjFm& fm = *Fm;
  TStringList lines;
  TProDat s;
  if (LoadProDatLines(FProgramDir + "pro.dat", lines)) s = ParseProDat(lines, [](const std::string&) { return false; });
  FPort = s.Port;
  FPortText = std::to_string(s.Port);
  if (!O.Ports.empty()) FPortText = O.Ports.front();
  fm.Engine.FBoardType = O.BoardType.value_or(s.BoardType);
  const bool positive = s.PositivePolarity.value_or(true);
  fm.Ctl.Positive1.Checked = positive;
  fm.Ctl.Negative1.Checked = !positive;
  fm.Ctl.IgnoreBlankCheck1.Checked = O.IgnoreBlankCheck.value_or(s.IgnoreBlankCheck);
  fm.CalInsertStyleClick(O.CalInsertStyle.value_or(s.CalInsertStyle));
  fm.Ctl.EepLineMode.Checked = O.EepromOverride.value_or(s.EepromOverride);
  fm.Ctl.ICSPMode1.Checked = s.IcspMode;
  if (!O.Chip && s.SavedPosition >= 0) FChipName = s.SavedName;
  fm.SetProgramVersion(fm.Engine.FBoardType, false);
  fm.DrawTheSocket();
}

int CliSession::SelectChip() {
  TProjFm& fm = *Fm;
  if (O.Chip) FChipName = UpperCase(*O.Chip);
  if (FChipName.empty()) return Say(esUsage, "no chip chosen: give --chip NAME ('quenzil-cli chips' lists them)");
  const int index = fm.FindChipCBText(FChipName);
  if (index < 0)
    return Say(esUsage, "chip " + FChipName + " is not in the chip list for the " + BoardName(fm.Engine.FBoardType) +
                            " board ('quenzil-cli chips' lists them)");
  const bool icsp = fm.Ctl.ICSPMode1.Checked;
  fm.Ctl.ChipSelect.ItemIndex = index;
  fm.PreSelectChip();
  FChipName = fm.Ctl.ChipSelect.Text();
  Result["chip"] = FChipName;
  // Selecting a chip starts in socket mode; the settings or the command line
  // say otherwise.
  fm.Ctl.ICSPMode1.Checked = O.Icsp.value_or(icsp) || fm.Chip.FIcspOnly;
  return esSuccess;
}

int CliSession::LoadFile() {
  if (!FileExists(FilePath)) return Say(esFileError, O.File + ": no such file");
  const bool loaded = Fm->DoLoadProcedure(false, FilePath);
  if (View.Unanswered) return Say(esUnanswered, "a question was left unanswered");
  if (!loaded) return Say(esFileError, O.File + ": cannot be loaded");
  // A build that failed may leave an empty HEX file: never program it as blank.
  if (O.Command == "program" && !HexFileHoldsData(FilePath)) return Say(esFileError, O.File + ": holds no data record");
  return esSuccess;
}

void CliSession::PrepareSimulatedBoard() {
  // A simulated board that keeps its chip between runs.
  const TPortTarget target = Fm->Serial1.MapPort(FPort);
  if (target.Kind != TPortTarget::ptSimulated || FSimChipFile.empty()) return;
  auto board = std::make_shared<TSimulatedBoard>(target.BoardType < 0 ? 1 : target.BoardType);
  if (Platform.GetEnv("QUENZIL_SIM_SPEED").value_or("") == "line") board->SetLineSpeed(true);
  TSimChip chip;
  if (LoadSimChip(FSimChipFile, chip))
    board->With([&](TSimBoard& b) { b.Chip = chip; });
  else
    Fm->FSimFollowsSelection = true;  // a new file: a new chip of the selected kind
  Fm->FSimulatedBoard = board;
}

void CliSession::KeepSimulatedChip() {
  if (!Fm->FSimulatedBoard || FSimChipFile.empty()) return;
  const TSimChip chip = Fm->FSimulatedBoard->Look([](const TSimBoard& b) { return b.Chip; });
  if (!SaveSimChip(FSimChipFile, chip))
    std::cerr << "quenzil-cli: cannot write " << ConsoleView::Printable(FSimChipFile) << "\n";
}

int CliSession::Connect() {
  TProjFm& fm = *Fm;
  if (PortNumber(FPortText) < 0) {
    // A device path: it becomes port 1 for this run.
    if (FPortText.empty() || FPortText.find('/') == std::string::npos)
      return Say(esUsage, "--port " + FPortText + ": give a port number 1 to 9 or a device path");
    Platform.EnvOverride["QUENZIL_COM1"] = FPortText;
    FPort = 1;
  } else {
    FPort = PortNumber(FPortText);
  }
  Result["port"] = FPortText;
  PrepareSimulatedBoard();
  const size_t first = View.Messages.size();
  if (!fm.ActivateSerialPort(FPort)) return esBoardError;
  Result["device"] = fm.Serial1.DeviceName();
  FConnecting = true;
  fm.Engine.ResetProgrammer();
  Platform.RunUntil([this] { return Idle() || FInterrupted; });
  FConnecting = false;
  Bar.Finish();
  if (FInterrupted) return Say(esCancelled, "cancelled");
  const std::string& status = fm.Ctl.StatusLabel.Caption;
  const std::string connected = " board connected";
  if (status.size() < connected.size() ||
      status.compare(status.size() - connected.size(), connected.size(), connected) != 0) {
    if (CommonOutcome(first) == esSuccess) Result["message"] = "the board did not greet";
    Say(esBoardError, "no board answers on port " + FPortText + " (" + fm.Serial1.DeviceName() + ")");
    return esBoardError;
  }
  Result["board"] = BoardName(fm.Engine.FBoardType);
  return esSuccess;
}

int CliSession::Run() {
  FStarted = Seconds();
  Result["command"] = O.Command;
  const Command* command = FindCommand(O.Command);
  int status = esSuccess;
  if (!command) {
    status = Say(esUsage, "unknown command " + O.Command);
  } else if (!command->Available) {
    status = Say(esUsage, O.Command + " is not available in this build yet: its operation is still to come");
  } else if (!FNameError.empty()) {
    status = Say(esFileError, FNameError);
  } else {
    status = [&]() -> int {
      std::string programDir = FProgramDir;
      if (!O.ChipFile.empty()) {
        // The controller reads chipinfo.cid from its program directory: give
        // it one of its own holding the chosen file.
        if (!FileExists(O.ChipFile)) return Say(esFileError, O.ChipFile + ": no such file");
        char dir[] = "/tmp/quenzil-cli-XXXXXX";
        if (!mkdtemp(dir)) return Say(esFileError, "cannot make a temporary folder");
        FChipFileDir = dir;
        std::error_code ec;
        std::filesystem::copy_file(O.ChipFile, FChipFileDir + "/chipinfo.cid", ec);
        if (ec) return Say(esFileError, O.ChipFile + ": " + ec.message());
        programDir = FChipFileDir;
      }
      std::string error;
      FTrace = O.TraceFile.empty() ? TTraceLog::CountOnly() : TTraceLog::Open(O.TraceFile, error);
      if (!FTrace) return Say(esFileError, "cannot write the trace: " + error);

      Fm = std::make_unique<TProjFm>(View, Platform, programDir, TStringList{});
      // The command line runs its own start-up below; Timer1 is only the
      // watchdog, and the clock is not shown.
      Fm->FStartupPending = false;
      Fm->Timer1.SetEnabled(false);
      Fm->Serial1.Trace = FTrace;
      Platform.AfterEvent = [this] { ObserveProgress(); };
      View.OnRepaint = [this] { ObserveProgress(); };
      View.BeforeOutput = [this] { Bar.ClearLine(); };
      Platform.OnInterrupt = [this] {
        FInterrupted = true;
        Bar.ClearLine();
        std::cerr << "quenzil-cli: cancelling (Ctrl+C again to stop at once)\n";
        if (FOperationRunning) Fm->CanButtClick();
      };
      Platform.OnHardStop = [this] { HardStop(); };

      ReadSettings();
      if (O.Command == "ports") return command->Run(*this);
      if (!Fm->CheckAndLoadChipData()) return Say(esFileError, "the chip list cannot be used");
      if (command->NeedsChip)
        if (int s = SelectChip()) return s;
      if (command->LoadsFile)
        if (int s = LoadFile()) return s;
      if (command->NeedsBoard) {
        if (int s = Connect()) return s;
        // Matching another board model empties the chip selection and the image.
        if (command->NeedsChip && Fm->Ctl.ChipSelect.ItemIndex < 0) {
          if (int s = SelectChip()) return s;
          if (command->LoadsFile)
            if (int s = LoadFile()) return s;
        }
      }
      return command->Run(*this);
    }();
  }
  if (Fm) {
    Fm->Serial1.SetActive(false);
    KeepSimulatedChip();
  }
  FinishResult(status);
  return status;
}

void CliSession::FinishResult(int status) {
  Result["outcome"] = OutcomeName(status);
  Result["exit_status"] = status;
  if (!Result.contains("message")) Result["message"] = status == esSuccess ? "done" : OutcomeName(status);
  Result["seconds"] = Seconds() - FStarted;
  nlohmann::json phases = nlohmann::json::array();
  for (const Progress::Phase& p : Bar.Phases)
    phases.push_back({{"name", p.Name}, {"seconds", p.Seconds}, {"count", p.Count}});
  Result["phases"] = phases;
  Result["bytes_to_board"] = FTrace ? FTrace->BytesSent() : 0;
  Result["bytes_from_board"] = FTrace ? FTrace->BytesReceived() : 0;
  if (!Result.contains("chip")) Result["chip"] = nullptr;
  if (!Result.contains("port")) Result["port"] = FPortText.empty() ? nullptr : nlohmann::json(FPortText);
  if (!Result.contains("board")) Result["board"] = nullptr;
  // Where the chip or the board failed, as the operation left it.
  if (Fm && status != esSuccess) {
    const TOutcome& o = Fm->Engine.Outcome;
    if (o.Kind != TOutcomeKind::None && o.Kind != TOutcomeKind::Completed) Result["failure"] = OutcomeKindName(o.Kind);
    if (!o.Area.empty()) Result["area"] = o.Area;
    if (o.Address >= 0) Result["address"] = o.Address;
    if (o.Expected >= 0) Result["expected"] = o.Expected;
    if (o.Found >= 0) Result["found"] = o.Found;
  }
}
