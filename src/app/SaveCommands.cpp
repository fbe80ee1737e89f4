// Saving the memory image, and the save question before it is discarded.
#include "app/TProjFm.h"
#include "base/FileUtils.h"

namespace {

// A name given without an extension gets ".hex", so the file shows under the
// dialog's own filter next time.
std::string WithHexExtension(const std::string& path) {
  const std::string name = ExtractFileName(path);
  return name.find('.') == std::string::npos ? path + ".hex" : path;
}

}  // namespace

void TProjFm::SaveButtClick() {
  if (!IsChipSelected()) return;
  if (Image.FRomData.empty() && Image.FEepromData.empty()) {
    View.MessageDlg("Nothing to save", mtInformation, mbOK);
    return;
  }
  SetTheCurrentDirectory();
  Ctl.StatusLabel.Caption = "Saving...";
  SaveDialog1.Title = "Save HEX File";
  SaveDialog1.Filter = "Hex Files|*.hex|Object Files|*.obj|All Files|*.*";
  SaveDialog1.OverwritePrompt = true;
  SaveDialog1.InitialDir = GetCurrentDir();
  SaveDialog1.DefaultExt = "hex";
  // The file the image came from is the name most often meant.
  SaveDialog1.FileName = Image.FHexFiles.empty() ? std::string() : Image.FHexFiles.front();
  if (View.SaveFileDialog(SaveDialog1)) {
    SaveDialog1.FileName = ExpandFileName(WithHexExtension(SaveDialog1.FileName));
    Engine.SetProgrammingDataSize();
    // The core decides the format, not the file name.
    bool saved = Chip.FRomBlank == 0xFFFF ? SaveINHX32File() : SaveINHX8MFile();
    if (saved) {
      Image.FHexFiles = {SaveDialog1.FileName};
      AddToRecentFileNamesMenu(SaveDialog1.FileName, false);
      Settings.FHexDir = ExtractFilePath(SaveDialog1.FileName);
      SetCaption();
      Image.FDataChanged = false;
      FCalibrationChangeOnly = false;
    }
  }
  Ctl.StatusLabel.Caption = "Program Ready";
  SetCurrentDir(FExeDir);
}

bool TProjFm::FileSaveQuery(bool allowCancel) {
  if (!Image.FDataChanged) return true;
  TModalResult answer = View.MessageDlg("Data file has changed. Do you wish to save it?", mtConfirmation,
                                        allowCancel ? mbYesNoCancel : mbYesNo);
  if (answer == mrCancel && allowCancel) return false;
  if (answer != mrYes) return true;
  SaveButtClick();
  // Yes and then no save (its dialog cancelled, the write failed) would lose
  // the data the user just chose to keep: the caller abandons its command.
  return !Image.FDataChanged;
}
