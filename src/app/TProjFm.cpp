#include "app/TProjFm.h"

#include "app/OptionSettings.h"
#include "app/ProDat.h"
#include "app/ProductionRun.h"
#include "app/WindowHost.h"
#include "base/FileUtils.h"
#include "base/TextFile.h"

TProjFm::TProjFm(TView& view, TPlatform& platform, const std::string& exeDir, const TStringList& args)
    : FFailureWatch(view),
      View(FFailureWatch),
      Platform(platform),
      FArgs(args),
      Serial1(platform),
      Host(std::make_unique<THost>(*this)),
      Engine(Chip, Image, Config, Serial1, *Host) {
  FExeDir = IncludeTrailingPathDelimiter(exeDir);
  // The HEX file is named from where the program was started; the program
  // changes folder later.
  if (!FArgs.empty()) FArgs[0] = ExpandFileName(FArgs[0]);
  SetUpSerial1();
  Serial1.SimulatedBoard = [this](int boardType) { return ConnectSimulatedBoard(boardType); };
  FormCreate();
  Timer1.OnTimer = [this] { Timer1Timer(); };
  Timer2.OnTimer = [this] { Timer2Timer(); };
  Platform.AttachTimer(Timer1);
  Platform.AttachTimer(Timer2);
}

TProjFm::~TProjFm() {
  Platform.DetachTimer(Timer1);
  Platform.DetachTimer(Timer2);
  FormDestroy();
  // The port closes after the engine is gone: its last events reach nobody.
  Serial1.OnError = nullptr;
  Serial1.OnRxData = nullptr;
  Serial1.ShowErrorDialog = nullptr;
}

void TProjFm::FormCreate() {
  Settings.FHexDir = FExeDir;
  FStartupPending = true;
  Config.FCalInsertStyle = 1;
  Settings.FMplabPath = "none";
  Image.FDataChanged = false;
  FQuitWhenDone = false;
  Chip.FIcspOnly = false;
  Chip.FFastPower = false;
  FScrollFocus = false;
  for (size_t k = 0; k < Ctl.RecentFile1.size(); ++k) Ctl.RecentFile1[k].Visible = false;
  Serial1.OnRxData = [this] { Serial1RxData(); };
}

void TProjFm::Timer1Timer() {
  if (FStartupPending) {
    StartupTick();
    return;
  }
  Engine.Watchdog();
}

void TProjFm::StartupTick() {
  Timer1.SetEnabled(false);
  if (!ExecuteStartupProcedures()) FQuitWhenDone = false;
  Timer2.SetEnabled(true);
  FStartupPending = false;
}

void TProjFm::Timer2Timer() { Ctl.TimeLabel.Caption = Platform.LongTimeString(); }

void TProjFm::FormCloseQuery(bool& CanClose) { CanClose = FileSaveQuery(true); }

void TProjFm::FormClose() {
  TProDat s;
  s.Port = Serial1.Port();
  s.SavedCount = static_cast<int>(Ctl.ChipSelect.Items.size());
  s.SavedPosition = Ctl.ChipSelect.ItemIndex;
  s.SavedName = Ctl.ChipSelect.Text();
  s.AutoUpdateFiles = Ctl.AutoUpdateFiles1.Checked;
  s.BoardType = Engine.BoardType();
  s.PositivePolarity = Ctl.Positive1.Checked;
  s.IgnoreBlankCheck = Ctl.IgnoreBlankCheck1.Checked;
  s.CalInsertStyle = Config.FCalInsertStyle;
  s.EepromOverride = Ctl.EepLineMode.Checked;
  s.IcspMode = Ctl.ICSPMode1.Checked;
  s.MplabPath = Settings.FMplabPath;
  // Files loaded for another chip are not restored with this one: the
  // entries are forgotten rather than programmed into the wrong chip.
  s.RecentFiles = RecentEntryFitsChip() ? Settings.FRecentFiles : std::array<std::string, 4>{"?", "?", "?", "?"};
  FWorkList = FormatProDat(s);
  // A settings file that cannot be written is simply not saved; the old one
  // stays whole.
  SaveLinesToFile(FExeDir + "pro.dat", FWorkList);
  SaveOptionSettings(FExeDir + "options.txt", TOptionSettings{Ctl.VerifyAll1.Checked});
  Platform.CloseHelp();
}

void TProjFm::FormDestroy() {
  Image.FRomData.clear();
  FWorkList.clear();
  Image.FEepromData.clear();
  FChipInfo.clear();
  FCodeLines.clear();
  Image.FHexFiles.clear();
  Image.FStaged = THexStage{};
}

bool TProjFm::Close() {
  if (FClosed) return true;
  bool canClose = true;
  FormCloseQuery(canClose);
  if (!canClose) return false;
  FormClose();
  FClosed = true;
  View.CloseMainWindow();
  return true;
}

bool TProjFm::CloseButtClick() {
  if (FClosed) return true;
  // Only a run with the board half way through something needs stopping; a
  // reset waiting for the greeting may simply be left.
  if (Engine.Step() != TStep::Idle || Ctl.AutoProgram.Checked) {
    if (View.MessageDlg("An operation is running. Stop it and quit?", mtConfirmation, mbYesNo) != mrYes) return false;
    // The run went on while the question was up, and may have ended the program.
    if (FClosed) return true;
    // As Cancel ends a run: the board is reset, so no chip is left powered
    // half written.
    Engine.ResetProgrammer();
  }
  return Close();
}

namespace {

// The file set as a recent entry writes it.
std::string FileSetEntry(const TStringList& names) {
  std::string entry;
  for (const std::string& name : names) entry += (entry.empty() ? "" : "+") + name;
  return entry;
}

}  // namespace

void TProjFm::SetCaption() {
  std::string caption = FCaptionBase;
  for (const std::string& name : Image.FHexFiles) caption += " <" + ExtractFileName(name) + ">";
  if (caption.size() > 80) caption.resize(80);
  Ctl.Caption = caption;
  // Every load, merge, save and reload ends here: when the image's files are
  // recent entry 1, that entry now belongs to the chip in use.
  if (!Image.FHexFiles.empty() && Settings.FRecentFiles[0] == FileSetEntry(Image.FHexFiles))
    FRecentChip = Ctl.ChipSelect.Text();
}

bool TProjFm::RecentEntryFitsChip() const {
  const std::string chip = Ctl.ChipSelect.Text();
  // Without a chip nothing is loaded at start-up.
  if (chip.empty() || chip == FRecentChip) return true;
  return !Image.FHexFiles.empty() && Settings.FRecentFiles[0] == FileSetEntry(Image.FHexFiles);
}
