// The start-up sequence, run once on the first tick of Timer1, after every
// window exists.
#include "app/CommandLine.h"
#include "app/CommandLineRun.h"
#include "app/OptionSettings.h"
#include "app/ProDat.h"
#include "app/TProjFm.h"
#include "base/FileUtils.h"
#include "base/TextFile.h"
#include "image/HexReader.h"

bool TProjFm::ExecuteStartupProcedures() {
  // 1. Working values.
  Image.FHexFiles.clear();
  Settings.FRecentFiles = {"?", "?", "?", "?"};
  int port = 1;
  int savedCount = -1;
  int savedPosition = -1;
  std::string savedName;
  std::string commandLineFile;
  std::string chipArgument;
  bool fly = false;
  bool ignoreBlank = false;
  Engine.SetBoardType(1);

  // 2. Settings.
  Production = LoadProductionSettings(FExeDir + "production.txt");
  Ctl.VerifyAll1.Checked = LoadOptionSettings(FExeDir + "options.txt").VerifyAll;
  TStringList lines;
  if (LoadProDatLines(FExeDir + "pro.dat", lines)) {
    // One existing file per entry: a merged set is not restored.
    TProDat s = ParseProDat(lines, [](const std::string& entry) { return FileExists(entry); });
    port = s.Port;
    savedCount = s.SavedCount;
    savedPosition = s.SavedPosition;
    savedName = s.SavedName;
    if (s.AutoUpdateFiles) Ctl.AutoUpdateFiles1.Checked = *s.AutoUpdateFiles;
    Engine.SetBoardType(s.BoardType);
    if (s.PositivePolarity) {
      Ctl.Positive1.Checked = *s.PositivePolarity;
      Ctl.Negative1.Checked = !*s.PositivePolarity;
    }
    ignoreBlank = s.IgnoreBlankCheck;
    Config.FCalInsertStyle = s.CalInsertStyle;
    Ctl.EepLineMode.Checked = s.EepromOverride;
    Ctl.ICSPMode1.Checked = s.IcspMode;
    Settings.FMplabPath = s.MplabPath;
    Ctl.Path1.Checked = FileExists(Settings.FMplabPath);
    Settings.FRecentFiles = s.RecentFiles;
  } else {
    // Missing or unreadable: the defaults, and the sequence goes on.
    Ctl.Positive1.Checked = true;
    Ctl.Negative1.Checked = false;
    Settings.FHexDir = FExeDir;
  }

  // 3. Board model and socket picture.
  SetProgramVersion(Engine.BoardType(), false);
  DrawTheSocket();

  // 4. Chip list; an unusable one closes the program once the sequence ends.
  if (!CheckAndLoadChipData()) {
    Close();
  } else {
    // 5. Command line.
    TCommandLine cl = ParseCommandLine(FArgs, [](const std::string& path) { return FileExists(path); });
    commandLineFile = cl.HexFile;
    chipArgument = cl.ChipName;
    fly = cl.Fly;
    FQuitWhenDone = cl.QuitWhenDone;
    if (cl.HasPort) port = cl.Port;
    FCommandLineProgramming = CommandLineAsksToProgram(FArgs);

    // 6. The chip named on the command line.
    std::string upperChip = UpperCase(chipArgument);
    int p = FindChipCBText(upperChip);
    if (p != -1) {
      savedPosition = p;
      savedName = upperChip.rfind("PIC", 0) == 0 ? upperChip.substr(3) : upperChip;
    }

    // 7. Chip pre-selection, only while the chip list is the one pro.dat knew.
    // An IDE's run takes the chip it names, whatever pro.dat knew.
    const int count = static_cast<int>(Ctl.ChipSelect.Items.size());
    if ((FQuitWhenDone && p != -1) || (savedCount != -1 && savedCount == count && savedPosition >= 0 &&
                                       savedPosition < count && Ctl.ChipSelect.Items[savedPosition] == savedName)) {
      Ctl.ChipSelect.ItemIndex = savedPosition;
      PreSelectChip();
    }
    if (FCommandLineProgramming && RefuseCommandLineRun(!commandLineFile.empty(), p != -1, true)) return false;

    // 8. Recent entries: drop dead ones, close up empty ones at the top.
    const std::string empty = "?";
    for (std::string& entry : Settings.FRecentFiles)
      if (!CheckFileNames(entry)) entry = empty;
    for (int pass = 0; pass < 4; ++pass) {
      if (Settings.FRecentFiles[0] == empty) {
        Settings.FRecentFiles = {Settings.FRecentFiles[1], Settings.FRecentFiles[2], Settings.FRecentFiles[3], empty};
      }
    }
    SetRecentFileNames();

    // 9. The file set to load. A file from the command line is kept by its
    // full name: the working folder changes before any reload.
    if (!commandLineFile.empty()) commandLineFile = ExpandFileName(commandLineFile);
    SetFileNamesListFromFile(!commandLineFile.empty() ? commandLineFile : Settings.FRecentFiles[0]);
    bool loaded = LoadMultipleHexFiles();
    // A build that failed may leave a HEX file with nothing in it: unattended,
    // that must not program blank chips and call them good.
    if (FCommandLineProgramming && loaded && !HexFileHoldsData(commandLineFile)) {
      View.MessageDlg("Cannot program: the HEX file [ " + commandLineFile + " ] holds no data", mtError, mbOK);
      loaded = false;
    } else if (FCommandLineProgramming && loaded && !Image.FFilesWithoutEnd.empty()) {
      View.MessageDlg("Cannot program: the HEX file [ " + Image.FFilesWithoutEnd.front() +
                          " ] has no end-of-file record; it may have been cut short",
                      mtError, mbOK);
      loaded = false;
    }
    if (FCommandLineProgramming && RefuseCommandLineRun(true, true, loaded)) return false;
    // It is one of the user's files like any other: Recent Files offers it.
    if (loaded && !commandLineFile.empty()) AddToRecentFileNamesMenu(commandLineFile, false);
  }

  // 11. The COM port.
  ActivateSerialPort(port);
  Ctl.IgnoreBlankCheck1.Checked = ignoreBlank;

  // 12. The code editor's headings.
  EditCodeFm.WriteHeadings();

  // 13.
  SetCalInsertStyle();

  // 14. Bring the board up.
  if (Serial1.Active()) {
    if (FQuitWhenDone) {
      Ctl.WindowState = wsMinimized;
      View.SetMainWindowState(wsMinimized);
    } else if (fly) {
      FlyWindow1Click();
    }
    Engine.ResetProgrammer();
  }
  return Serial1.Active();
}
