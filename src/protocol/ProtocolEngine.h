// The step machine that talks to the board: its state, the receive buffer,
// the link, and every operation of the protocol. Each operation sees the
// chip record, the memory image and the configuration words it works on, and
// shows what it does through the host; it leaves its outcome in Outcome().
#pragma once

#include <cstdint>
#include <string>

#include "chipdb/ChipRecord.h"
#include "config/ConfigWords.h"
#include "image/MemoryImage.h"
#include "protocol/OperationHost.h"
#include "protocol/OperationOptions.h"
#include "protocol/Outcome.h"
#include "serial/TSerial.h"

// The steps of the machine, numbered as the protocol's step tables number them.
enum class TStep : int {
  ChipInformation = -1,  // entry: chip information or calibration read after the handshake
  Idle = 0,              // the board's greeting and model matching
  // The handshake that opens every operation.
  HandshakeInitialise = 10,
  HandshakeBoardType = 11,
  HandshakeOldFirmware = 12,
  HandshakeVoltagesOn = 13,
  HandshakeConfigBlock = 14,
  HandshakeChipId = 15,
  // Read.
  ReadRom = 50,
  ReadRomData = 51,
  ReadEeprom = 52,
  ReadEepromData = 53,
  ReadConfig = 60,
  // Verify, also the check pass of programming.
  VerifyRom = 100,
  VerifyRomData = 101,
  VerifyEeprom = 102,
  VerifyEepromData = 103,
  VerifyResult = 110,
  // Blank check, alone or as the first phase of programming.
  BlankRom = 200,
  BlankRomResult = 201,
  BlankEeprom = 202,
  BlankEepromResult = 203,
  BlankResult = 204,
  EraseBeforeProgram = 205,
  ErasedBeforeProgram = 206,
  // Erase.
  Erase = 250,
  EraseCycleVoltages = 251,
  EraseWriteCalibration = 252,
  EraseResult = 253,
  EraseEepromProgress = 255,
  // Programming ROM and EEPROM.
  ProgramRom = 400,
  ProgramRomData = 401,
  ProgramEeprom = 402,
  ProgramEepromData = 403,
  EepromReadBack = 404,
  EepromCheck = 405,
  // Programming the ID and configuration words, 12- and 14-bit cores.
  ProgramConfig = 406,
  ConfigWritten = 407,
  ConfigPowerOff = 408,
  ConfigReadRequest = 409,
  ConfigRead = 410,
  ConfigResult = 411,
  // 16-bit cores: the ID, then the configuration words after the check pass.
  Id16Written = 430,
  Id16PowerOff = 431,
  Id16ReadRequest = 432,
  Id16Read = 433,
  // The board quits before it is told again, with the ROM words to read back.
  Id16Restart = 434,
  Fuses16Written = 451,
  Fuses16PowerOff = 452,
  Fuses16ReadRequest = 453,
  Fuses16Read = 454,
  // The common end of every operation.
  EndReply = 500,
  EndQuit = 501,
  // Automatic programming.
  WaitRemoveAck = 502,
  WaitRemoval = 503,
  WriteDebugVector = 550,
  DebugVectorWritten = 551,
  ReadDebugVector = 560,
  DebugVectorRead = 561,
  WaitInsertAck = 600,
  WaitInsertion = 601,
  // The protocol query, and the answer to the watchdog's probe.
  ProtocolNumber = 750,
  ProbeAnswer = 760
};

class TProtocolEngine {
 public:
  TProtocolEngine(TChipRecord& chip, TMemoryImage& image, TConfigWords& config, TSerial& serial, TOperationHost& host)
      : Chip(chip), Image(image), Config(config), Serial1(serial), Host(host) {}
  TProtocolEngine(const TProtocolEngine&) = delete;
  TProtocolEngine& operator=(const TProtocolEngine&) = delete;

  // The serial component's notifications and the watchdog's tick.
  void Serial1RxData();
  void Serial1Error();
  void Watchdog();

  // The operations: each sends the handshake and goes on with its own steps.
  void StartRead(const TOperationOptions& options);
  void StartVerify(const TOperationOptions& options);
  void StartBlankCheck(const TOperationOptions& options);
  void StartErase(const TOperationOptions& options);
  // Sizes the transfer from the image, checks the chip blank, then programs.
  void StartProgram(const TOperationOptions& options);
  void StartChipInformation(const TOperationOptions& options);
  void StartCalibrationRead(const TOperationOptions& options);
  void StartDebugVector(const TOperationOptions& options, bool write);
  // Automatic programming: the board waits for a chip; the counts start again.
  void StartAutoProgram(const TOperationOptions& options);
  // A chip being programmed is the last one: its end returns to idle.
  void EndAutoProgramming() { FOptions.AutoProgramming = false; }
  // After an operation that ended at the board's quit: wait for the chip to
  // be taken out, then for the next.
  void AwaitChipRemoval();
  void StartProtocolQuery();
  // The Cancel button: the operation ends at its next cancellation point.
  void Cancel() { FCancelled = true; }
  // Ctrl+C of the command line: ends the operation at whatever step it is.
  void CancelAnyStep();
  void ResetProgrammer();
  void ResetSerial(bool showReady);
  void SetProgrammerReset(bool level);
  // An operation ends with this outcome (set where its message is shown); a
  // failure already recorded since the command began stays.
  void SetOutcome(TOutcomeKind kind, const std::string& area = std::string(), int address = -1, int expected = -1,
                  int found = -1);
  // A command begins: no earlier outcome is its own.
  void ClearOutcome() { FOutcome = TOutcome(); }
  // A program run begins: no earlier chip is its result.
  void ClearProgramComplete() { FProgramComplete = false; }
  // The transfer sizes of a program run (trailing blank words trimmed).
  void SetProgrammingDataSize();

  // The board's settings.
  void SetBoardType(int type) { FBoardType = type; }
  void SetResetPolarity(bool positive) { FResetPolarity = positive; }

  // What callers may see.
  bool Idle() const { return FStep == TStep::Idle && !Host.WatchdogEnabled(); }
  TStep Step() const { return FStep; }
  int BoardType() const { return FBoardType; }
  bool ResetPolarity() const { return FResetPolarity; }
  const TOutcome& Outcome() const { return FOutcome; }
  // The last Program run wrote the chip and found it as the image says.
  bool ProgramComplete() const { return FProgramComplete; }
  // Automatic programming: the user chose to leave the chip in the socket as
  // it came; it is neither programmed nor failed.
  bool ChipSkipped() const { return FChipSkipped; }
  int AutoChipsDone() const { return FAutoChipsDone; }
  int AutoChipsFailed() const { return FAutoChipsFailed; }
  int RomProgramSize() const { return FRomProgramSize; }
  int EepromProgramSize() const { return FEepromProgramSize; }
  // The configuration block the handshake read (calibration, chip ID).
  const std::string& ConfigBlock() const { return FConfigBlock; }
  bool WaitingForChip() const;
  // The step under way erases or writes the chip of a program run.
  bool WritingChip() const;

  // The link's state, as the tests and the fuzz target look at it.
  const std::string& RxBuffer() const { return FRxBuffer; }
  int TransferCount() const { return FTransferCount; }
  int TimerTicks() const { return FTimerTicks; }
  bool Cancelled() const { return FCancelled; }
  bool ResetPending() const { return FResetPending; }
  bool RetryPending() const { return FRetryPending; }
  bool ChipInfoRequest() const { return FChipInfoRequest; }
  bool ConfigAfterVerify() const { return FConfigAfterVerify; }
  // A configuration block as a chip would report it, for the calibration
  // checks that run before any handshake.
  void SetConfigBlock(const std::string& block) { FConfigBlock = block; }
  // A verify run checks as the pass of a program run would: the core-type-10
  // configuration, or a 16-bit core's configuration words, follow it.
  void ContinueAfterVerify(bool configAfterVerify, bool fusesPending) {
    FConfigAfterVerify = configAfterVerify;
    FFusesPending = fusesPending;
  }

 private:
  TChipRecord& Chip;
  TMemoryImage& Image;
  TConfigWords& Config;
  TSerial& Serial1;
  TOperationHost& Host;

  std::string FRxBuffer;
  std::string FConfigBlock;
  int FTimerTicks = 0;
  int FTicksBeforeRx = 0;  // the watchdog's count before this notification
  int FTransferCount = 0;
  // Bytes of a read still on their way when a difference ended the pass:
  // the board sends them before it answers what the host sent next.
  size_t FReadBytesOwed = 0;
  TStep FStep = TStep::Idle;
  TStep FOperation = TStep::Idle;
  // The step after the blank check of a program run; Idle for a blank check alone.
  TStep FNextStep = TStep::Idle;
  bool FCancelled = false;
  bool FRxError = false;
  bool FResetPolarity = true;
  bool FResetPending = false;
  bool FRetryPending = false;
  int FBoardType = 1;
  int FRomProgramSize = 0;
  int FEepromProgramSize = 0;
  // ROM words the verify pass reads: what the board was last told to read.
  int FVerifyRomSize = 0;
  // The handshake under way opens a program run's shorter verify pass.
  bool FVerifyRestart = false;
  int FBlankResult = 0;
  bool FFusesPending = false;
  bool FConfigAfterVerify = false;
  bool FChipInfoRequest = false;
  int FAutoChipsDone = 0;    // chips programmed since automatic programming began
  int FAutoChipsFailed = 0;  // and chips that were not
  bool FProgramComplete = false;
  bool FChipSkipped = false;
  TOperationOptions FOptions;
  // How the last operation ended.
  TOutcome FOutcome;

  // Starting an operation: the handshake, then the step entry.
  void InitialiseProgrammerVariables(const TOperationOptions& options, TStep entry);

  // The step machine: runs the current step on FRxBuffer; false when the step
  // ended the handler itself (no data-error check).
  bool PerformStep();
  void GreetingStep();
  void HandshakeStep();
  void ChipIdCheck();
  void ReadStep();
  void TakeIdAndConfiguration();
  void VerifyStep();
  void ReportDifference(const std::string& message, const char* area, int address, int expected, int found,
                        size_t owed);
  void BlankStep();
  void EraseStep();
  void ProgramStep();
  void RomRequest();
  int RomWordToSend(int address) const;
  void EepromRequest();
  void EepromReadBack();
  void ConfigStep();
  // After the ID of a 16-bit core is read back: on to the verify pass.
  void StartVerifyPass16();
  // ROM words a program run's verify pass reads back.
  int RomWordsToVerify() const;
  void ConfigResult();
  void FuseResult16();
  void CommonEndStep();
  void DebugVectorStep();
  void AutoProgramStep();
  void ProtocolNumberStep();
  void ProbeAnswerStep();
  void HandleDataError();
  // Entry ChipInformation after the chip ID check: chip information or calibration read.
  void ContinueChipInformation();
  // The ID check of a finished pass: true when a difference ended the handler.
  bool IdCheckFailed();
  // The configuration-word check: true when a word differed (its message shown).
  bool FuseCheckFailed();
  // Step BlankResult of a program run: whether and how programming goes on,
  // given the blank check's result text.
  void ProgrammingDecision(const std::string& blankText);
  // At a cancellation point: true when a cancel ended the operation.
  bool CancellationPoint();

  // Reply rules: exactly n bytes present (more can never be taken: a data
  // error); the whole buffer equals reply (consumed) or else a data error.
  bool RxHolds(size_t n) {
    if (FRxBuffer.size() > n) FRxError = true;
    return FRxBuffer.size() == n;
  }
  bool RxExpect(const std::string& reply);
  // A reply of known length that may come in pieces or joined to the next:
  // true once prefix has arrived whole (and is consumed); a buffer that can
  // no longer begin with it is a data error.
  bool RxTakePrefix(const std::string& prefix);
  void Send(const std::string& bytes);
  void Send(char command) { Send(std::string(1, command)); }
};

// The step that follows in a run of numbered steps.
constexpr TStep NextStep(TStep step) { return static_cast<TStep>(static_cast<int>(step) + 1); }
