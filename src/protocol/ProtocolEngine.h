// The step machine that talks to the board: its state, the receive buffer,
// the link, and every operation of the protocol. Each operation sees the
// chip record, the memory image and the configuration words it works on, and
// shows what it does through the host; it leaves its outcome in Outcome.
#pragma once

#include <cstdint>
#include <string>

#include "chipdb/ChipRecord.h"
#include "config/ConfigWords.h"
#include "image/MemoryImage.h"
#include "protocol/OperationHost.h"
#include "protocol/Outcome.h"
#include "serial/TSerial.h"

class TProtocolEngine {
 public:
  TProtocolEngine(TChipRecord& chip, TMemoryImage& image, TConfigWords& config, TSerial& serial, TOperationHost& host)
      : Chip(chip), Image(image), Config(config), Serial1(serial), Host(host) {}
  TProtocolEngine(const TProtocolEngine&) = delete;
  TProtocolEngine& operator=(const TProtocolEngine&) = delete;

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
  int FStep = 0;
  int FOperation = 0;
  int FNextStep = 0;
  bool FCancelled = false;
  bool FRxError = false;
  bool FResetPolarity = true;
  bool FResetPending = false;
  bool FRetryPending = false;
  int FBoardType = 1;
  int FRomProgramSize = 0;
  int FEepromProgramSize = 0;
  int FBlankResult = 0;
  bool FFusesPending = false;
  bool FConfigAfterVerify = false;
  bool FChipInfoRequest = false;
  int FAutoChipsDone = 0;    // chips programmed since automatic programming began
  int FAutoChipsFailed = 0;  // and chips that were not
  // The last Program run wrote the chip and found it as the image says.
  bool FProgramComplete = false;
  // Automatic programming: the user chose to leave the chip in the socket as
  // it came; it is neither programmed nor failed.
  bool FChipSkipped = false;
  // The command line asked to program and close.
  bool FQuitWhenDone = false;
  // How the last operation ended.
  TOutcome Outcome;

  // The serial component's notifications and the watchdog's tick.
  void Serial1RxData();
  void Serial1Error();
  void Watchdog();

  // Starting an operation: the handshake, then the step entry.
  void InitialiseProgrammerVariables(int entry);
  void StartProtocolQuery();
  void StartAutoProgram();
  bool WaitingForChip() const;
  void SetProgrammingDataSize();
  void ResetProgrammer();
  void ResetSerial(bool showReady);
  void SetProgrammerReset(bool level);
  // Ctrl+C of the command line: ends the operation at whatever step it is.
  void CancelAnyStep();
  // An operation ends with this outcome (set where its message is shown); a
  // failure already recorded since the command began stays.
  void SetOutcome(TOutcomeKind kind, const std::string& area = std::string(), int address = -1, int expected = -1,
                  int found = -1);
  // The step under way erases or writes the chip of a program run.
  bool WritingChip() const;

  // The step machine: runs the current step on FRxBuffer; false when the step
  // ended the handler itself (no data-error check).
  bool PerformStep();
  void GreetingStep();   // 0
  void HandshakeStep();  // 10-15
  void ChipIdCheck();    // 15
  void ReadStep();       // 50-53, 60
  void TakeIdAndConfiguration();
  void VerifyStep();   // 100-110
  void BlankStep();    // 200-204
  void EraseStep();    // 250-255
  void ProgramStep();  // 205, 206, 400-405
  void RomRequest();
  void EepromRequest();
  void EepromReadBack();
  void ConfigStep();  // 406-411, 430-433, 451-454
  void ConfigResult();
  void FuseResult16();
  void CommonEndStep();       // 500, 501
  void DebugVectorStep();     // 550, 551, 560, 561
  void AutoProgramStep();     // 502, 503, 600, 601
  void ProtocolNumberStep();  // 750
  void ProbeAnswerStep();     // 760
  void HandleDataError();
  // Entry -1 after the chip ID check: chip information or calibration read.
  void ContinueChipInformation();
  // The ID check of a finished pass: true when a difference ended the handler.
  bool IdCheckFailed();
  // The configuration-word check: true when a word differed (its message shown).
  bool FuseCheckFailed();
  // Step 204 with FNextStep 400/402: whether and how programming goes on,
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
