// What an operation of the protocol may show the user and ask of the window
// around it. The engine sees nothing else of the window: no controls, no
// dialogs, no files.
#pragma once

#include <string>

#include "base/TView.h"
#include "base/VclTypes.h"
#include "protocol/Outcome.h"

// The check that found a programmed chip as the image says.
enum class TProgramCheck {
  Eeprom,          // a chip without ROM: its EEPROM read back
  Configuration,   // 12- and 14-bit cores: the ID and configuration read back
  Configuration16  // 16-bit cores: the configuration words read back
};

class TOperationHost {
 public:
  virtual ~TOperationHost() = default;

  // Shown to the user.
  virtual void ShowStatus(const std::string& text) = 0;
  // A status that the fly window shows too while automatic programming runs.
  virtual void ShowAutoStatus(const std::string& text) = 0;
  // A chip of automatic programming is done, programmed or not; the counts
  // since the mode began.
  virtual void AutoChipDone(bool programmed, int chipsDone, int chipsFailed) = 0;
  // Both progress bars, the main window's and the fly window's, move together.
  virtual void SetProgress(int position) = 0;
  virtual void SetProgressMax(int max) = 0;
  virtual TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                                  const std::string& detail = std::string()) = 0;
  // A question the front end may know by its identity.
  virtual TModalResult Ask(TQuestion question, const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) = 0;
  virtual void Repaint() = 0;
  // A blocking wait: the board needs time, nothing runs meanwhile.
  virtual void Delay(int milliseconds) = 0;
  // The watchdog (Timer1) that ends an operation the board leaves waiting.
  virtual void SetWatchdog(bool enabled) = 0;
  virtual bool WatchdogEnabled() const = 0;

  // What the window does at the engine's request.
  virtual void LockControls() = 0;
  // An operation starts: the controls lock, a simulated board gets its chip.
  virtual void OperationStarting() = 0;
  // Back to idle: the controls unlock, automatic programming ends.
  virtual void ControlsToIdle(bool showReady) = 0;
  // The board greeted as another model: select that model.
  virtual void MatchBoardModel(int boardType) = 0;
  // What follows an operation is the window's choice, not the engine's.
  // The board has quit the operation: the host returns the engine to idle,
  // has it wait for the next chip, or ends the program.
  virtual void OperationEnded(const TOutcome& outcome) = 0;
  // The operation was cut off (a data error, a cancel, no board, a request
  // the firmware does not know) and the board is reset; true when the host
  // ended the program instead.
  virtual bool OperationAborted() = 0;
  // The board greeted as the selected model after a reset.
  virtual void BoardGreeted(const TOutcome& outcome) = 0;
  // Automatic programming: a chip went into the socket.
  virtual void ChipInserted() = 0;
  // The chip is programmed and checked; where it was checked decides how the
  // window says so.
  virtual void ProgrammingComplete(TProgramCheck check) = 0;
  virtual bool WindowClosed() const = 0;
  // Before programming a calibration chip: false when the user chose not to go on.
  virtual bool CalibrationCheck() = 0;
  // A read has filled the image; idText: the ID it read; configurationRead:
  // the configuration words too.
  virtual void ImageRead(const std::string* idText, bool configurationRead) = 0;
  // The calibration values the handshake read, for the OSCAL dialog.
  virtual void ShowCalibrationValues(const std::string& oscal, const std::string& bandgap) = 0;
};
