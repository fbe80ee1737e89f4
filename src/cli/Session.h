// One run of quenzil-cli on one board: the controller with a console view and
// the poll() platform, the settings of pro.dat under the command line's
// options, the chip, the file, the board, and the command.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/TProjFm.h"
#include "cli/CliOptions.h"
#include "cli/ConsoleView.h"
#include "cli/PollPlatform.h"
#include "cli/Progress.h"
#include "linedb/PgConnection.h"
#include "production/ImageChecksum.h"
#include "production/ProductionLog.h"
#include "production/SerialNumber.h"
#include "production/SerialState.h"

class TTraceLog;

class CliSession {
 public:
  // programDir holds chipinfo.cid and pro.dat.
  CliSession(const TCliOptions& options, const std::string& programDir);
  ~CliSession();

  // Runs the command; returns the exit status.
  int Run();
  // The --json result object.
  nlohmann::json Result;

  // The commands, their needs and how each judges its outcome (Commands.cpp).
  struct Command {
    const char* Name;
    bool Available;  // its operation is part of this build
    bool NeedsChip;
    bool LoadsFile;
    bool NeedsBoard;
    std::function<int(CliSession&)> Run;
  };
  static const Command* FindCommand(const std::string& name);

  // ---- For the commands ----
  const TCliOptions& O;
  // The command's FILE as an absolute path: the controller changes the
  // working folder as it loads and saves. Standard input comes through a
  // private copy; standard output gets a private file that is copied out.
  std::string FilePath;
  // FILE as messages name it.
  std::string FileLabel;
  // Where read puts the HEX file, exactly as named ("-": standard output).
  std::string ReadTarget;
  // Hands the HEX file the controller saved to ReadTarget.
  int DeliverReadFile();
  PollPlatform Platform;
  ConsoleView View;
  std::unique_ptr<TProjFm> Fm;
  Progress Bar;

  // Records the run's closing message (an error unless status is success);
  // it is printed as the run's last line.
  int Say(int status, const std::string& message);
  // Starts the controller's operation and waits until the controller is idle again.
  void RunOperation(const std::function<void()>& operation);
  // The outcome every operation shares: cancelled, unanswered, a failure
  // (board or chip). esSuccess when none of them.
  int CommonOutcome();
  // The operation just run ended so.
  bool Ended(TOutcomeKind kind) const { return Fm->LastOutcome().Kind == kind; }
  // The port as given (a number or a device path).
  const std::string& PortText() const { return FPortText; }
  // Production (ProductionRun.cpp): the image's checksum (the file's, or the
  // chip's after a read), a serial number for the chip, a log line for it.
  std::optional<TImageChecksum> Checksum;
  std::optional<TImageChecksum> ImageChecksumNow() const;
  // Reserves the chip's serial number and writes it into the image.
  int TakeSerial();
  // The chip got its number, or the number goes back for the next chip (is
  // burned with --serial-burn-failed). An error status when a programmed
  // chip's number could not be recorded as used.
  int SettleSerial(bool programmed);
  // The chip list's records that carry this chip ID.
  std::vector<std::string> ChipsWithId(int chipId) const;

 private:
  bool Idle() const { return Fm->Engine.Step() == TStep::Idle && !Fm->Timer1.Enabled(); }
  void ReadSettings();
  int SelectChip();
  int LoadFile();
  int PrepareFile();
  // A file that can be read once (a pipe, a FIFO): read now, into a private copy.
  int CopyInput();
  int CheckReadTarget();
  int Connect();
  void ObserveProgress();
  void HardStop();
  // Ctrl+C or SIGTERM ended the run.
  int Interrupted();
  void PrepareSimulatedBoard();
  void KeepSimulatedChip();
  void FinishResult(int status);
  int OpenProductionLog();
  int OpenLineDb();
  int CheckSerialPlace();
  int AppendLogLine(int status);
  void PrintSummary(int status);

  std::string FProgramDir;
  std::string FSimChipFile;
  std::string FChipFileDir;  // a private program directory for --chip-file
  std::string FNameError;    // a file name that could not be made full
  std::string FInputCopy;    // the private copy of standard input
  std::string FSummary;      // the run's last line
  std::shared_ptr<TTraceLog> FTrace;
  std::unique_ptr<TProductionLog> FLog;
  std::string FLogPath;  // full: the controller changes the working folder
  // The line's database: serial numbers and the log of every station.
  std::unique_ptr<TPgConnection> FDb;
  std::string FStation;
  std::unique_ptr<TSerialSource> FSerials;  // the file's or the database's
  std::optional<TSerialPlace> FPlace;       // where the chip's number goes
  std::optional<uint64_t> FSerialNumber;
  bool FReachedBoard = false;  // the run got as far as the board: its chip is logged
  int FPort = 1;
  std::string FPortText;
  std::string FChipName;
  bool FInterrupted = false;
  bool FChipFromSettings = false;
  bool FOperationRunning = false;
  bool FConnecting = false;  // the reset and the greeting
  double FStarted = 0;
};
