#include "cli/Session.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "app/OptionSettings.h"
#include "app/ProDat.h"
#include "base/FileUtils.h"
#include "base/TextFile.h"
#include "cli/ExitStatus.h"
#include "cli/InputCopy.h"
#include "cli/ReadTarget.h"
#include "cli/SimChipFile.h"
#include "image/HexReader.h"
#include "base/BoardModels.h"
#include "serial/TraceLog.h"
#include "sim/SimSettings.h"
#include "sim/SimulatedBoard.h"

namespace {

double Seconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

Progress::TMode ProgressMode(const TCliOptions& o) {
  if (o.Quiet) return Progress::Silent;
  if (o.ForParent) return Progress::Parent;
  return isatty(STDERR_FILENO) ? Progress::Bar : Progress::Lines;
}

// The parent of a run on several boards answers questions through a pipe.
bool AnswersComeFromParent(const TCliOptions& o) {
  struct stat st {};
  return o.ForParent && fstat(STDIN_FILENO, &st) == 0 && S_ISFIFO(st.st_mode);
}

std::string FirstLine(const std::string& text) {
  size_t start = text.find_first_not_of('\n');
  if (start == std::string::npos) return text;
  return text.substr(start, text.find('\n', start) - start);
}

std::string Hex(int value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

// What the command does, as the summary of a failure names it.
std::string Doing(const std::string& command) {
  if (command == "program") return "programming";
  if (command == "blank") return "blank check";
  return command;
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
      View(options, isatty(STDIN_FILENO) != 0 || AnswersComeFromParent(options)),
      Bar(ProgressMode(options), options.Verbose),
      FProgramDir(IncludeTrailingPathDelimiter(programDir)) {
  FileLabel = !O.FileName.empty()   ? O.FileName
              : O.File != "-"       ? O.File
              : O.Command == "read" ? "standard output"
                                    : "standard input";
  if (!O.File.empty() && O.File != "-") FilePath = Absolute(O.File, FNameError);
  if (!O.LogFile.empty()) FLogPath = Absolute(O.LogFile, FNameError);
  if (auto chip = Platform.GetEnv("QUENZIL_SIM_CHIP"); chip && !chip->empty())
    FSimChipFile = Absolute(*chip, FNameError);
}

CliSession::~CliSession() {
  Fm.reset();
  std::error_code ec;  // a destructor must not throw: what cannot go stays
  if (!FInputCopy.empty()) std::filesystem::remove(FInputCopy, ec);
  if (!FChipFileDir.empty()) std::filesystem::remove_all(FChipFileDir, ec);
  if (ec)
    std::cerr << "quenzil-cli: cannot remove " << ConsoleView::Printable(FChipFileDir) << ": " << ec.message() << "\n";
}

int CliSession::Say(int status, const std::string& message) {
  Result["message"] = message;
  FSummary = message;
  return status;
}

void CliSession::PrintSummary(int status) {
  Bar.ClearLine();
  if (status == esSuccess) {
    if (!O.Quiet && !FSummary.empty()) std::cerr << "quenzil-cli: " << ConsoleView::Printable(FSummary) << "\n";
    return;
  }
  // One line that says what failed, and where on the chip.
  std::string summary = FSummary.empty() ? OutcomeName(status) : FSummary;
  const TOutcome outcome = Fm ? Fm->LastOutcome() : TOutcome();
  if (status == esFailed && !outcome.Area.empty() && outcome.Address >= 0) {
    summary = Doing(O.Command) + " failed: " + outcome.Area + " at " + Hex(outcome.Address, 4);
    if (outcome.Expected >= 0 && outcome.Found >= 0)
      summary += ": expected " + Hex(outcome.Expected, 4) + ", found " + Hex(outcome.Found, 4);
  }
  if (status == esUnanswered && !View.UnansweredOption.empty())
    summary += " (" + View.UnansweredOption + " answers it)";
  std::cerr << "quenzil-cli: error: " << ConsoleView::Printable(summary) << "\n";
}

int CliSession::Interrupted() {
  const std::string reset = FReachedBoard ? "; the board was reset" : "";
  const std::string chip =
      Fm && Fm->LastOutcome().PartlyWritten ? "; the chip is partly written: erase it or program it again" : "";
  if (PollPlatform::Terminated()) return Say(esTerminated, "terminated" + reset + chip);
  return Say(esCancelled, "cancelled" + reset + chip);
}

int CliSession::CommonOutcome() {
  if (FInterrupted) return Interrupted();
  if (View.Unanswered) return Say(esUnanswered, "a question was left unanswered");
  const TOutcomeKind kind = Fm->LastOutcome().Kind;
  const bool failed = kind == TOutcomeKind::Difference || kind == TOutcomeKind::WriteFailure ||
                      kind == TOutcomeKind::Refused || kind == TOutcomeKind::Cancelled;
  // The failure shown goes into the result as it stands; what it says decides nothing.
  if (const std::string& failure = Fm->FailureShown(); !failure.empty()) {
    Result["message"] = ConsoleView::Lines(failure);
    FSummary = FirstLine(ConsoleView::Lines(failure));
    return IsBoardFailure(kind) ? esBoardError : esFailed;
  }
  if (IsBoardFailure(kind)) return esBoardError;
  if (kind == TOutcomeKind::Refused) return Say(esFailed, "stopped: a question was answered No");
  return failed ? esFailed : esSuccess;
}

void CliSession::ObserveProgress() {
  if (!FOperationRunning && !FConnecting) return;
  Bar.Observe(Fm->StatusText(), Fm->ProgressPosition(), Fm->ProgressMax());
}

void CliSession::RunOperation(const std::function<void()>& operation) {
  FOperationRunning = true;
  operation();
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
}

void CliSession::HardStop() {
  // The second Ctrl+C: the port gets its settings back, nothing else waits.
  Bar.ClearLine();
  std::cerr << "quenzil-cli: stopped\n";
  if (Fm) Fm->Serial1.SetActive(false);
  std::_Exit(PollPlatform::Terminated() ? esTerminated : esCancelled);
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
  fm.Engine.SetBoardType(O.BoardType.value_or(s.BoardType));
  fm.SetResetPolarity(s.PositivePolarity.value_or(true));
  fm.SetIgnoreBlankCheck(O.IgnoreBlankCheck.value_or(s.IgnoreBlankCheck));
  fm.SetVerifyAll(O.VerifyAll.value_or(LoadOptionSettings(FProgramDir + "options.txt").VerifyAll));
  fm.SetCalibrationInsertStyle(O.CalInsertStyle.value_or(s.CalInsertStyle));
  fm.SetEepromOverride(O.EepromOverride.value_or(s.EepromOverride));
  fm.SetIcspMode(s.IcspMode);
  if (!O.Chip && s.SavedPosition >= 0) {
    FChipName = s.SavedName;
    FChipFromSettings = true;
  }
  fm.SetProgramVersion(fm.Engine.BoardType(), false);
  fm.DrawTheSocket();
}

int CliSession::SelectChip() {
  TProjFm& fm = *Fm;
  if (O.Chip) FChipName = UpperCase(*O.Chip);
  if (FChipName.empty()) return Say(esUsage, "no chip chosen: give --chip NAME ('quenzil-cli chips' lists them)");
  const bool icsp = fm.IcspMode();
  if (!fm.SelectChip(FChipName))
    return Say(esUsage, "chip " + FChipName + " is not in the chip list for the " + BoardName(fm.Engine.BoardType()) +
                            " board ('quenzil-cli chips' lists them)");
  FChipName = fm.SelectedChipName();
  if (FChipFromSettings && !O.Quiet && !Result.contains("chip"))
    std::cerr << "quenzil-cli: using chip " << ConsoleView::Printable(FChipName)
              << ", the window's last chip (-p NAME chooses another)\n";
  Result["chip"] = FChipName;
  // Selecting a chip starts in socket mode; the settings or the command line
  // say otherwise.
  fm.SetIcspMode(O.Icsp.value_or(icsp) || fm.Chip.FIcspOnly);
  return esSuccess;
}

int CliSession::LoadFile() {
  if (!FileExists(FilePath)) return Say(esFileError, FileLabel + ": no such file");
  const bool loaded = Fm->DoLoadProcedure(false, FilePath);
  if (View.Unanswered) return Say(esUnanswered, "a question was left unanswered");
  if (!loaded) return Say(esFileError, FileLabel + ": cannot be loaded");
  if (!Fm->Image.FFilesWithoutEnd.empty()) {
    const std::string warning = FileLabel + ": has no end-of-file record; it may have been cut short";
    Result["warnings"].push_back(warning);
    // Unattended, a file cut short is not programmed unless the user says so.
    if (O.Command == "program" && !O.Allowed.count(TQuestion::WrongChipId))
      return Say(esFileError, warning + " (--force programs it)");
  }
  // A build that failed may leave an empty HEX file: never program it as
  // blank, nor call a blank chip its equal.
  if ((O.Command == "program" || O.Command == "verify") && !HexFileHoldsData(FilePath))
    return Say(esFileError, FileLabel + ": holds no data record");
  return esSuccess;
}

int CliSession::PrepareFile() {
  if (O.File.empty()) return esSuccess;
  if (O.Command == "read") return CheckReadTarget();
  if (ReadableOnlyOnce(O.File)) return CopyInput();
  struct stat st {};
  if (stat(FilePath.c_str(), &st) != 0)
    return Say(esFileError, FileLabel + (errno == ENOENT ? ": no such file" : ": " + std::string(strerror(errno))));
  if (S_ISDIR(st.st_mode)) return Say(esFileError, FileLabel + ": is a directory, not a HEX file");
  return esSuccess;
}

int CliSession::CopyInput() {
  const TInputCopy copy = CopyToPrivateFile(O.File == "-" ? O.File : FilePath, PollPlatform::Interrupted);
  if (copy.Interrupted) return Interrupted();
  if (copy.Path.empty()) return Say(esFileError, FileLabel + ": " + copy.Error);
  FInputCopy = copy.Path;
  FilePath = copy.Path;
  return esSuccess;
}

int CliSession::CheckReadTarget() {
  ReadTarget = O.File == "-" ? O.File : FilePath;
  // Found out now, not after a read that may take a minute. A FIFO or a
  // device is written as it stands: its reader may come later.
  if (!WrittenDirectly(ReadTarget)) {
    struct stat st {};
    if (stat(ReadTarget.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      return Say(esFileError, FileLabel + ": is a directory, not a file to write");
    const std::string dir = std::filesystem::path(ReadTarget).parent_path().string();
    if (access(dir.c_str(), W_OK | X_OK) != 0)
      return Say(esFileError, FileLabel + ": cannot be written: " + dir + ": " + strerror(errno));
  }
  // The controller saves into a private file (with the extension it would
  // add otherwise), which then goes to the target under its own name.
  std::string path = std::filesystem::temp_directory_path().string() + "/quenzil-cli-read-XXXXXX.hex";
  const int fd = mkstemps(path.data(), 4);
  if (fd < 0) return Say(esFileError, "cannot make a temporary file: " + std::string(strerror(errno)));
  close(fd);
  FInputCopy = path;
  FilePath = path;
  return esSuccess;
}

int CliSession::DeliverReadFile() {
  std::ifstream in(FilePath, std::ios::binary);
  const std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in && !in.eof()) return Say(esFileError, FileLabel + ": cannot be written: the read's copy is gone");
  std::string error;
  bool interrupted = false;
  if (WriteReadTarget(ReadTarget, contents, PollPlatform::Interrupted, error, interrupted)) return esSuccess;
  if (interrupted) return Interrupted();
  return Say(esFileError, FileLabel + ": cannot be written: " + error);
}

void CliSession::PrepareSimulatedBoard() {
  // A simulated board that keeps its chip between runs.
  const TPortTarget target = Fm->Serial1.MapPort(FPort);
  if (target.Kind != TPortTarget::ptSimulated || FSimChipFile.empty()) return;
  FSimChipFile = SimChipPath(FSimChipFile, FPort);
  auto board = std::make_shared<TSimulatedBoard>(target.BoardType < 0 ? 1 : target.BoardType);
  ApplySimSettings(*board, Platform);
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
  PrepareSimulatedBoard();
  FReachedBoard = true;
  if (!fm.ActivateSerialPort(FPort)) return Say(esBoardError, "port " + FPortText + " cannot be opened");
  Result["device"] = fm.Serial1.DeviceName();
  FConnecting = true;
  fm.Engine.ResetProgrammer();
  Platform.RunUntil([this] { return Idle() || FInterrupted; });
  FConnecting = false;
  Bar.Finish();
  if (FInterrupted) return Interrupted();
  if (!fm.BoardConnected())
    return Say(esBoardError, "no board answers on port " + FPortText + " (" + fm.Serial1.DeviceName() + ")");
  Result["board"] = BoardName(fm.Engine.BoardType());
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
        if (std::filesystem::is_directory(O.ChipFile)) return Say(esFileError, O.ChipFile + ": is a directory");
        // In the user's temporary folder, as every program puts its own.
        std::string tmp = Platform.GetEnv("TMPDIR").value_or("");
        while (tmp.size() > 1 && tmp.back() == '/') tmp.pop_back();
        if (tmp.empty()) tmp = "/tmp";
        std::string dir = tmp + "/quenzil-cli-XXXXXX";
        if (!mkdtemp(dir.data())) return Say(esFileError, "cannot make a temporary folder in " + tmp);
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
      Fm->OnProgress = [this] { ObserveProgress(); };
      View.OnRepaint = [this] { ObserveProgress(); };
      View.BeforeOutput = [this] { Bar.ClearLine(); };
      View.OnError = [this] { Bar.Stop(); };
      Platform.OnInterrupt = [this] {
        FInterrupted = true;
        Bar.Stop();
        std::cerr << (PollPlatform::Terminated() ? "quenzil-cli: terminating: resetting the board\n"
                                                 : "quenzil-cli: cancelling (Ctrl+C again to stop at once)\n");
        if (FOperationRunning) Fm->Cancel();
      };
      Platform.OnHardStop = [this] { HardStop(); };

      ReadSettings();
      if (O.Command == "ports") return command->Run(*this);
      if (int s = PrepareFile()) return s;
      if (command->NeedsBoard)
        if (int s = OpenProductionLog()) return s;
      if (!Fm->CheckAndLoadChipData()) return Say(esFileError, "the chip list cannot be used");
      if (command->NeedsChip)
        if (int s = SelectChip()) return s;
      // The window greys the command for these chips: there is nothing to read.
      if (O.Command == "calib" && !Fm->CalibrationReadable())
        return Say(esUsage, FChipName + " has no oscillator calibration word to read");
      if (command->LoadsFile) {
        if (int s = LoadFile()) return s;
        Checksum = ImageChecksumNow();
        if (int s = CheckSerialPlace()) return s;
      }
      if (command->NeedsBoard) {
        if (int s = Connect()) return s;
        // Matching another board model empties the chip selection and the image.
        if (command->NeedsChip && Fm->SelectedChipName().empty()) {
          if (int s = SelectChip()) return s;
          if (command->LoadsFile) {
            if (int s = LoadFile()) return s;
            Checksum = ImageChecksumNow();
          }
        }
      }
      return command->Run(*this);
    }();
  }
  if (Fm) {
    Fm->Serial1.SetActive(false);
    KeepSimulatedChip();
  }
  status = AppendLogLine(status);
  FinishResult(status);
  PrintSummary(status);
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
  // A port number as a number, a device path as text.
  if (FPortText.empty())
    Result["port"] = nullptr;
  else if (PortNumber(FPortText) > 0)
    Result["port"] = PortNumber(FPortText);
  else
    Result["port"] = FPortText;
  if (!Result.contains("board")) Result["board"] = nullptr;
  Result["checksum"] = Checksum ? nlohmann::json(SumHex(*Checksum)) : nlohmann::json();
  Result["crc32"] = Checksum ? nlohmann::json(Crc32Hex(*Checksum)) : nlohmann::json();
  if (!Result.contains("serial")) Result["serial"] = nullptr;
  // The same fields for every run, alone or on several boards: null where
  // nothing failed on the chip.
  for (const char* key : {"failure", "area", "address", "expected", "found"}) Result[key] = nullptr;
  // Where the chip or the board failed, as the operation left it.
  if (Fm && status != esSuccess) {
    const TOutcome& o = Fm->LastOutcome();
    if (o.Kind != TOutcomeKind::None && o.Kind != TOutcomeKind::Completed) Result["failure"] = OutcomeKindName(o.Kind);
    if (!o.Area.empty()) Result["area"] = o.Area;
    if (o.Address >= 0) Result["address"] = o.Address;
    if (o.Expected >= 0) Result["expected"] = o.Expected;
    if (o.Found >= 0) Result["found"] = o.Found;
  }
}
