// The main window's controller: owns one object of each subsystem (the
// selected chip's record, the memory image, the configuration words, the
// settings, the protocol engine), keeps the window's controls as state, and
// routes each handler to the subsystem that does the work. It draws nothing
// itself: the front end shows the state kept here and forwards the user's
// actions.
//
// Fields are public so the front end and the tests can read them; only the
// controller and the subsystems it hands them to write them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/FailureWatch.h"
#include "app/ProductionSettings.h"
#include "app/Settings.h"
#include "app/TDebugFm.h"
#include "app/TEditCodeFm.h"
#include "app/TEraseFm.h"
#include "app/TFlyForm.h"
#include "app/TProductionFm.h"
#include "base/TPlatform.h"
#include "base/TTimer.h"
#include "base/TView.h"
#include "base/VclTypes.h"
#include "chipdb/ChipRecord.h"
#include "chipdb/TEditFm.h"
#include "config/ConfigWords.h"
#include "config/TFuseEditFM.h"
#include "config/TFuseValFm.h"
#include "config/TOscCalFm.h"
#include "image/MemoryImage.h"
#include "protocol/ProtocolEngine.h"
#include "serial/TPortFm.h"
#include "serial/TSerial.h"

// The controls of the main window, as state.
struct TMainControls {
  // Memory view
  TLabel CodeImage{"", "Double click to edit", true};
  TScrollBar CodeScroll;
  // Status line
  TLabel ComLabel{"COM x", "Double click to change port", false};
  TLabel ICSPLabel;
  TLabel AutoLabel;
  TLabel StatusLabel{"Ready"};
  TProgressBar ProgressBar1;
  // Below the status line: the image's checksums, and the chips automatic
  // programming has done and failed.
  TLabel ChecksumLabel;
  TLabel CountLabel;
  // Right column
  TLabel ChipSelectLabel{"Chip Selector"};
  TComboBox ChipSelect;
  TButton CanButt{"Ca&ncel"};
  TLabel TimeLabel;
  std::string SocketPicture;  // name of the picture shown in SocketImage
  // Button panel
  bool ButtonPanelEnabled = true;
  TButton LoadButt{"&Load", "Load a file"}, MergeButt{"Merge", "Merge HEX files"};
  TButton RefreshButt{"Refresh", "Reload HEX Files"}, SaveButt{"&Save", "Save a file"};
  // Alt+P opens the Programmer menu and Alt+C is CALIB: the buttons beside
  // them take other letters.
  TButton ProgButt{"Pro&gram"}, VerfButt{"&Verify"}, ReadButt{"&Read"}, BlankButt{"&Blank"};
  TButton OscalButt{"&CALIB", "Set/Read OSCAL"}, FuseButt{"Fuses"};

  // Main menu: the four top-level menus
  TMenuItem File1{"&File"}, Programmer1{"&Programmer"}, Options1{"&Options"}, Help1{"&Help"};
  // "&File"
  TMenuItem Load1{"&Load", "Ctrl+L"}, Save1{"&Save", "Ctrl+S"}, Merge1{"&Merge", "Ctrl+M"};
  TMenuItem Refresh1{"&Refresh", "Ctrl+R"}, Clear1{"&Clear"};
  TMenuItem ProgrammerModel1{"Progr&ammer"};
  std::array<TMenuItem, 6> ModelItems{{{"&Vorna"}, {"&Qelta-A"}, {"Q&uenzil"}, {"&Dravik"}, {"&Zumel"}, {"&Harvo"}}};
  TMenuItem ResetPolarity1{"Reset Polarity"};
  TMenuItem Positive1{"&Positive", "", true}, Negative1{"&Negative"};
  TMenuItem Port1{"&Port"}, SerialOff1{"Turn Serial &Off", "Ctrl+O"};
  TMenuItem RecentFiles1{"Recent &Files"};
  std::array<TMenuItem, 4> RecentFile1{};
  TMenuItem Mplab1{"MPLA&B\u00ae"}, Start1{"&Start"}, Path1{"&Path"};
  TMenuItem Exit1{"E&xit", "Ctrl+Q"};
  TMenuItem DevList1{"Dev List", "", false, true, false};
  // "&Programmer"
  TMenuItem Program1{"&Program", "F9"}, Read1{"&Read", "F10"}, Verify1{"&Verify", "F11"};
  TMenuItem Blank1{"&Blank", "F12"}, Oscal1{"&OSCAL", "F5"}, Cancel1{"&Cancel"};
  TMenuItem DebugVector1{"&Debug Vector"};
  TMenuItem ReadDebug{"&Read", "", false, false}, WriteDebug{"&Write", "", false, false};
  TMenuItem Reset1{"Rese&t Programmer", "Ctrl+X"};
  // "&Options"
  TMenuItem EditHEXCode1{"Edit HE&X Code", "Ctrl+H"}, Edit1{"&Edit Chip List"};
  TMenuItem FuseValue1{"&Fuse Value"}, ReadCalibrationWords1{"Calibration &Word(s)"};
  TMenuItem ReadChipID1{"Read Chip &Info"}, IgnoreBlankCheck1{"Ignore &Blank Check"};
  TMenuItem VerifyAll1{"&Verify the whole chip after programming"};
  TMenuItem FlyWindow1{"Fl&y Window", "Ctrl+F"}, AutoUpdateFiles1{"&Auto Update Files", "", true};
  TMenuItem ICSPMode1{"I&CSP Mode"}, AutoProgram{"Auto &Program"};
  TMenuItem Production1{"P&roduction..."};
  TMenuItem CalProgramOptions1{"Cal Program &Options"};
  // The tick follows FCalInsertStyle's start value: keep the factory values.
  TMenuItem ErrorMessage1{"&Message Prompt"};
  TMenuItem InsertOriginalIntoFile1{"Insert &Original Into File", "", true};
  TMenuItem InsertFileIntoOriginal1{"&Use File"};
  TMenuItem EepLineMode{"EEPROM Override"};
  // "&Help"
  TMenuItem Contents1{"&Contents", "F1"}, About1{"&About"}, Version1{"&Protocol"};

  // Window
  std::string Caption;
  TWindowState WindowState = wsNormal;
  bool MainWindowVisible = true;
};

// The status after a program run was cancelled part way.
inline constexpr const char* kPartlyWrittenStatus =
    "Cancelled: the chip is partly written - erase it or program it again";

class TProjFm {
 public:
  // exeDir: the directory of the program file; args: the command line
  // without the program name.
  TProjFm(TView& view, TPlatform& platform, const std::string& exeDir, const TStringList& args);
  ~TProjFm();
  TProjFm(const TProjFm&) = delete;
  TProjFm& operator=(const TProjFm&) = delete;

 private:
  TFailureWatch FFailureWatch;  // before View, which shows through it

 public:
  TView& View;
  TPlatform& Platform;
  TStringList FArgs;

  TMainControls Ctl;
  TTimer Timer1{100, true};
  TTimer Timer2{1000, false};
  TSerial Serial1;

  // The dialogs, created after the controller, in this order.
  TPortFm PortFm;
  TEraseFm EraseFm;
  TFlyForm FlyForm;
  TFuseEditFM FuseEditFM;
  TOscCalFm OscCalFm;
  TEditFm EditFm;
  TEditCodeFm EditCodeFm;
  TFuseValFm FuseValFm;
  TDebugFm DebugFm;
  TProductionFm ProductionFm;

  // ---- Shell: start-up, settings and shutdown ----
  std::string FExeDir;
  TSettings Settings;
  std::string FCaptionBase;
  bool FStartupPending = true;
  TStringList FWorkList;
  bool FClosed = false;  // the main window was closed: the program ends
  // The chip the files of recent entry 1 were loaded for; empty when unknown.
  // A restart loads that entry for the saved chip, so the two must agree.
  std::string FRecentChip;

  void FormCreate();
  void Timer1Timer();
  void StartupTick();
  void Timer2Timer();
  bool ExecuteStartupProcedures();
  void FormCloseQuery(bool& CanClose);
  void FormClose();
  void FormDestroy();
  void SetCaption();
  // Whether a restart may load recent entry 1 for the chip selected now.
  bool RecentEntryFitsChip() const;
  // Close the main window as its close button does: ask, write pro.dat, end.
  // Returns whether the window closed.
  bool Close();
  // The window's close button: an operation under way is stopped first, with
  // a reset of the board, when the user agrees. Returns whether it closed.
  bool CloseButtClick();
  // ---- end shell ----

  // ---- Memory view ----
  TStringList FCodeLines;
  bool FScrollFocus = false;

  void CreateCodeData();
  void DisplayCodeLines();
  void CodeScrollChange();
  void CodeScrollEnter();
  void CodeScrollExit();
  void FormMouseWheel(int WheelDelta);
  void CodeImageDblClick();
  // ---- end memory view ----

  // ---- Recent files, window commands, code editor ----
  void RecentFileClick(int index);  // 0..3
  void Refresh1Click();
  // Refresh's reload of the file set, also run by Auto Update Files and EEPROM
  // Override: asks to save a changed image first, and keeps image and names
  // when a file of the set is missing. False when nothing was reloaded.
  bool ReloadHexFiles();
  void Clear1Click();
  void AutoUpdateFiles1Click();
  bool CheckFileNames(const std::string& entry);
  void SetRecentFileNames();
  void SetFileNamesListFromFile(const std::string& entry);
  void AddToRecentFileNamesMenu(const std::string& FileName, bool Merged);
  void FlyWindow1Click();
  void FlyFormClose();
  void Start1Click();
  void Path1Click();
  void Contents1Click();
  // A dialog's Help button: the manual at the dialog's section.
  void HelpButtClick(const std::string& section);
  void About1Click();
  void IgnoreBlankCheck1Click();
  void VerifyAll1Click();
  void ICSPMode1Click();
  void EepLineModeClick();
  void Exit1Click();
  void EditHEXCode1Click();
  // ---- end recent files, window commands, code editor ----

  // ---- Serial: port selection and activation ----
  // Serial1's settings for the board and its error dialog; run at creation.
  void SetUpSerial1();
  bool ActivateSerialPort(int PortNumber);
  void Port1Click();
  void SerialOff1Click();
  // ---- end serial ----

  // ---- Chip database ----
  TStringList FChipInfo;
  TChipRecord Chip;  // the selected chip

  std::string FCheckChipName;  // the record a syntax error names
  int FSelectedChip = -1;      // selector entry of the chip in use, -1 when none

  bool CheckAndLoadChipData();
  int SyntaxCheckChipList();
  void DeleteUnwantedChipData();
  int ExtractChipNames();
  void ExtractChipInfo();
  void SelectTheChip();
  // False when a save the user asked for did not happen: nothing changed.
  bool PreSelectChip();
  void ChipSelectChange();
  int FindChipCBText(const std::string& name);
  bool IsChipSelected();
  void DrawBlankSocket();
  void DrawTheSocket();
  void PasteThePicture(const std::string& name);
  void Edit1Click();
  void DevList1Click();
  // ---- end chip database ----

  // ---- Memory image and HEX files ----
  TMemoryImage Image;
  TFileDialog OpenDialog1;
  TFileDialog SaveDialog1;

  void ResetCodeMemory(bool fill, bool forgetFiles);
  bool LoadTheHexFile(const std::string& FileName);
  int ScanHexFile();
  bool SaveINHX8MFile();
  bool SaveINHX32File();
  bool FileSaveQuery(bool allowCancel);
  void LoadButtClick();
  void Merge1Click();
  bool DoLoadProcedure(bool Merge, const std::string& FileName);
  void SaveButtClick();
  bool LoadMultipleHexFiles();
  void SetTheCurrentDirectory();
  // ---- end memory image ----

  // ---- Configuration words and calibration ----
  TConfigWords Config;

  // The fuse lists select the options the configuration words hold.
  void UpdateFuses();
  void CreateFuseValueFromFuseEdits();
  // False when the editor was not shown or was cancelled.
  bool FuseButtClick();
  void UpdateIDedit();
  void FuseValue1Click();
  void ReadCalibrationWords1Click();
  void OscalButtClick();
  void SetCalInsertStyle();
  void CalInsertStyleClick(int style);  // 0 message prompt, 1 insert original, 2 use file
  void ErrorMessage1Click();
  void InsertOriginalIntoFile1Click();
  void InsertFileIntoOriginal1Click();
  bool CheckOscalValue();
  bool SetCalibrationValues();
  // The image's OSCAL word, the last ROM word; false when the image holds none.
  bool HasOscalWord() const;
  int OscalWord() const;
  void SetOscalWord(int word);
  // Bits 13 and 12 of configuration word 1 become these.
  void SetBandgapBits(int bits);
  // After the blank check of programming: compares the chip's calibration
  // (and bandgap) with the image's and acts by FCalInsertStyle; false when
  // the user chose not to go on.
  bool CalibrationCheck();
  // The only change of the image is the chip's calibration that programming
  // put in: nothing of the user's to save when a command-line run closes.
  bool FCalibrationChangeOnly = false;
  // ---- end configuration words ----

  // ---- Protocol engine and operations ----
  // What the engine may show and ask of the window.
  class THost;
  std::unique_ptr<THost> Host;
  TProtocolEngine Engine;

  // The serial component's events and the watchdog's tick go to the engine.
  void Serial1RxData() { Engine.Serial1RxData(); }
  void Serial1Error() { Engine.Serial1Error(); }
  void ProgrammerModelClick(int type);
  // A greeting of another board type: take its model, a bounded number of
  // times between resets the user asks for.
  void MatchBoardModel(int type);
  int FBoardMatches = 0;
  void SetProgramVersion(int type, bool apply);
  void Positive1Click();
  void Negative1Click();
  void Reset1Click();
  void Version1Click();
  bool CheckButtonsAllow(bool chipRequired);
  void DisableUserButtons();
  void ProgButtClick();
  // The questions programming asks before it touches the chip (code
  // protection, erased fuses, the OSCAL word's form); false to stop.
  bool ConfirmProgramming();
  void ReadButtClick();
  void VerfButtClick();
  void BlankButtClick();
  void CanButtClick();
  void ReadChipID1Click();
  void ReadDebugClick();
  void WriteDebugClick();
  void AutoProgramClick();
  void ReadCalibrationAndBG();
  // The OSCAL dialog's Read button.
  void OscCalReadButtClick();
  bool SetOscalFmValues(bool checkFirst);
  // Ends command-line mode and closes the main window; false when the close
  // was refused and the program stays as a window.
  bool CloseAfterCommandLineRun();
  // The command line asked to program and close: a greeting programs the
  // chip, and the end of the run (or a failure) closes the window.
  bool FQuitWhenDone = false;
  // The settings the window holds, handed to an operation as it starts.
  TOperationOptions OperationOptions() const;
  // What follows an operation, as the engine tells it ends.
  void AfterOperation();
  bool AfterAbortedOperation();
  void AfterGreeting();
  void AnnounceProgrammingComplete(TProgramCheck check);
  // Both progress bars, the main window's and the fly window's, move together.
  void SetProgress(int position);
  void SetProgressMax(int max);
  // Told of every move of the progress bar (a front end without a window
  // shows the progress itself).
  std::function<void()> OnProgress;
  // A status that the fly window shows too while automatic programming runs.
  void SetAutoStatus(const std::string& text);
  // The fly window's buttons back and its status label away: automatic
  // programming has ended, however it ended.
  void EndAutoProgramDisplay();
  // A cancelled program run left part of the image in the chip: both windows
  // say so until the next operation starts.
  bool FPartlyWritten = false;
  void ShowPartlyWritten(bool shown);
  // An operation or a reset is under way: the main window's controls are locked.
  bool OperationRunning() const { return Engine.Step() != TStep::Idle || !Ctl.ButtonPanelEnabled; }
  void FlyProgButtClick();
  void FlyVerfButtClick();

  // The simulated board behind a "sim" port: made at the first open and kept,
  // as a board outlives its cable. QUENZIL_SIM_SPEED=line emulates the line.
  std::shared_ptr<class TSimulatedBoard> FSimulatedBoard;
  std::unique_ptr<TLineDevice> ConnectSimulatedBoard(int boardType);

  // The command line asked to program and close: the process's exit status
  // then tells an IDE whether the chip was programmed.
  bool FCommandLineProgramming = false;
  int ExitStatus() const { return FCommandLineProgramming && !Engine.ProgramComplete() ? 1 : 0; }
  // A command-line run whose file or chip cannot be had ends the program
  // rather than program whatever an earlier run left loaded; true when it did.
  bool RefuseCommandLineRun(bool fileFound, bool chipFound, bool loaded);
  // A board made for a "sim" port holds in its socket the chip the user
  // selected; boards that tests build keep the chip the test gives them.
  bool FSimFollowsSelection = false;
  std::string FSimSocketChip;
  void PutSelectedChipInSimulatedSocket();
  // ---- end protocol ----

  // ---- Operations: what the buttons and menu items do, without the window ----
  // Each takes its parameters, asks its questions through View.Ask and leaves
  // its outcome in LastOutcome(); false when it did not start. The window's
  // handlers are these with their dialogs around them.
  bool Read();
  bool Verify();
  bool BlankCheck();
  // Flash chips only; asks TQuestion::EraseChip.
  bool Erase();
  bool Program();
  bool ChipInformation();
  bool ProtocolVersion();
  // The chip's OSCAL and bandgap values into CalibrationValues().
  bool ReadCalibration();
  void Cancel();
  // The image into a HEX file; false when nothing was written.
  bool SaveImage(const std::string& path);

  const TOutcome& LastOutcome() const { return Engine.Outcome(); }
  // The error the last operation showed the user, as shown; empty when none.
  const std::string& FailureShown() const { return FFailureWatch.Failure(); }
  // A board greeted or answered since the last reset.
  bool BoardConnected() const;

  // The chip list's names, the chip in use ("" when none), and a choice by
  // name (with or without "PIC"): false when the list has no such chip.
  const TStringList& ChipNames() const { return Ctl.ChipSelect.Items; }
  std::string SelectedChipName() const { return Ctl.ChipSelect.Text(); }
  bool SelectChip(const std::string& name);

  // The settings an operation uses, as the Options and File menus hold them.
  bool IcspMode() const { return Ctl.ICSPMode1.Checked; }
  void SetIcspMode(bool on) { Ctl.ICSPMode1.Checked = on; }
  bool IgnoreBlankCheck() const { return Ctl.IgnoreBlankCheck1.Checked; }
  void SetIgnoreBlankCheck(bool on) { Ctl.IgnoreBlankCheck1.Checked = on; }
  // The verify pass after programming reads the whole chip.
  bool VerifyAll() const { return Ctl.VerifyAll1.Checked; }
  void SetVerifyAll(bool on) { Ctl.VerifyAll1.Checked = on; }
  void SetResetPolarity(bool positive);
  void SetEepromOverride(bool on) { Ctl.EepLineMode.Checked = on; }
  void SetCalibrationInsertStyle(int style);  // 0 message prompt, 1 insert original, 2 use file
  // The chip has an OSCAL word the calibration read can fetch.
  bool CalibrationReadable() const;

  // The fuse settings the chip's record names, with the option the
  // configuration words select, and the ID.
  struct TFuseSetting {
    std::string Name;
    std::optional<std::string> Value;  // none when no option matches
  };
  std::vector<TFuseSetting> FuseSettings() const;
  const std::string& IdText() const { return FuseEditFM.IDedit.Text; }
  struct TCalibrationValues {
    std::string Oscal, Bandgap;  // hex and two bits; empty until a read fills them
  };
  TCalibrationValues CalibrationValues() const { return {OscCalFm.OscEdit.Text, OscCalFm.BGedit.Text}; }

  // What an operation is doing and how far it is.
  const std::string& StatusText() const { return Ctl.StatusLabel.Caption; }
  int ProgressPosition() const { return Ctl.ProgressBar1.Position; }
  int ProgressMax() const { return Ctl.ProgressBar1.Max; }
  // ---- end operations ----

  // ---- Production: checksums, serial numbers, the log ----
  TProductionSettings Production;
  // While automatic programming numbers or logs its chips.
  std::unique_ptr<class TProductionRun> FProductionRun;

  // The checksum label after the image changed.
  void ShowChecksum();
  void Production1Click();
  // Automatic programming starts: the serial number file or the line's
  // database and the log are opened and the number's place checked; false (with a message) when the
  // mode must not start.
  bool StartProductionRun();
  bool OpenLineDb(class TProductionRun& run, std::string& error);
  // Before a chip of automatic programming is programmed: its serial number
  // goes into the image. False (with a message) when it cannot.
  bool PrepareProductionChip();
  // A chip of automatic programming is done, programmed or not: it is
  // counted and logged, its number kept or given back, the image restored.
  void EndProductionChip(bool programmed);
  void ShowChipCounts(int done, int failed);
  // ---- end production ----

 private:
  // The parts of the operations after their gate, shared with the handlers.
  void StartReading();
  void PrepareBlankOrErase();
  void StartBlankCheck();
  bool StartErase();
};
