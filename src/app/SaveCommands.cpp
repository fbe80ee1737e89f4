// Saving the memory image, and the save question before it is discarded.
#include <functional>

#include "app/TProjFm.h"
#include "base/FileUtils.h"

namespace {

// A name given without an extension gets ".hex", so the file shows under the
// dialog's own filter next time.
std::string WithHexExtension(const std::string& path) {
  const std::string name = ExtractFileName(path);
  return name.find('.') == std::string::npos ? path + ".hex" : path;
}

// The image into the file: the name gets the image's files, the recent list
// and the folder of the next save.
bool WriteImage(TProjFm& fm, const std::string& path) {
  fm.SaveDialog1.FileName = ExpandFileName(WithHexExtension(path));
  fm.Engine.SetProgrammingDataSize();
  // The core decides the format, not the file name.
  bool saved = fm.Chip.Family() == TCoreFamily::Bit16 ? fm.SaveINHX32File() : fm.SaveINHX8MFile();
  if (saved) {
    fm.Image.FHexFiles = {fm.SaveDialog1.FileName};
    fm.AddToRecentFileNamesMenu(fm.SaveDialog1.FileName, false);
    fm.Settings.FHexDir = ExtractFilePath(fm.SaveDialog1.FileName);
    fm.SetCaption();
    fm.Image.FDataChanged = false;
    fm.FCalibrationChangeOnly = false;
  }
  return saved;
}

// A save runs in the HEX folder, with its status shown; save says whether it wrote.
bool SaveIn(TProjFm& fm, const std::function<bool()>& save) {
  if (!fm.IsChipSelected()) return false;
  if (fm.Image.FRomData.empty() && fm.Image.FEepromData.empty()) {
    fm.View.MessageDlg("Nothing to save", mtInformation, mbOK);
    return false;
  }
  fm.SetTheCurrentDirectory();
  fm.Ctl.StatusLabel.Caption = "Saving...";
  const bool saved = save();
  fm.Ctl.StatusLabel.Caption = "Program Ready";
  SetCurrentDir(fm.FExeDir);
  return saved;
}

}  // namespace

void TProjFm::SaveButtClick() {
  SaveIn(*this, [this] {
    SaveDialog1.Title = "Save HEX File";
    SaveDialog1.Filter = "Hex Files|*.hex|Object Files|*.obj|All Files|*.*";
    SaveDialog1.OverwritePrompt = true;
    SaveDialog1.InitialDir = GetCurrentDir();
    SaveDialog1.DefaultExt = "hex";
    // The file the image came from is the name most often meant.
    SaveDialog1.FileName = Image.FHexFiles.empty() ? std::string() : Image.FHexFiles.front();
    return View.SaveFileDialog(SaveDialog1) && WriteImage(*this, SaveDialog1.FileName);
  });
}

bool TProjFm::SaveImage(const std::string& path) {
  return SaveIn(*this, [&] { return WriteImage(*this, path); });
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
