// Load, merge and reload of HEX files into the memory image.
#include "app/TProjFm.h"
#include "base/FileUtils.h"
#include "image/HexDigits.h"

namespace {

const char* const kHexFilter = "Hex Files|*.hex|Object Files|*.obj|All Files|*.*";

// Cells that both the image and the merged file set, to other values.
struct TOverlap {
  int Count = 0;
  std::string First;  // where the first is, and both values
};

// Staged cells fill only the cells of the image that are still blank; cells
// beyond a shorter image (a read cut short) are dropped.
template <typename Cells>
void MergeCells(Cells& image, const Cells& staged, int blank, const char* memory, int digits, TOverlap& overlap) {
  const size_t n = std::min(image.size(), staged.size());
  for (size_t i = 0; i < n; ++i) {
    const int mine = image[i], theirs = staged[i];
    if (mine == blank) {
      image[i] = staged[i];
    } else if (theirs != blank && theirs != mine && overlap.Count++ == 0) {
      overlap.First = std::string("First at ") + memory + " 0x" + MyIntToHex(static_cast<int>(i), 4) + ": image 0x" +
                      MyIntToHex(mine, digits) + ", file 0x" + MyIntToHex(theirs, digits);
    }
  }
}

}  // namespace

void TProjFm::LoadButtClick() {
  if (!IsChipSelected()) return;
  if (!FileSaveQuery(true)) return;
  DoLoadProcedure(false, "");
}

void TProjFm::Merge1Click() {
  if (!IsChipSelected()) return;
  if (Image.FRomData.empty() && Image.FEepromData.empty()) {
    ResetCodeMemory(true, true);
    DoLoadProcedure(false, "");
  } else {
    DoLoadProcedure(true, "");
  }
}

bool TProjFm::DoLoadProcedure(bool Merge, const std::string& FileName) {
  std::string name = FileName;
  const bool fromDialog = name.empty();
  if (fromDialog) {
    SetTheCurrentDirectory();
    OpenDialog1.Title = Merge ? "Merge HEX File" : "Open HEX File";
    OpenDialog1.Filter = kHexFilter;
    OpenDialog1.InitialDir = GetCurrentDir();
    if (!View.OpenFileDialog(OpenDialog1)) return false;
    // Kept in full: the working folder changes before the next reload.
    name = OpenDialog1.FileName = ExpandFileName(OpenDialog1.FileName);
    if (!Merge) ResetCodeMemory(true, true);
  }
  UpdateIDedit();
  if (!Merge) Image.FFilesWithoutEnd.clear();

  // A file that is gone is named, so the emptied image does not go unexplained.
  const bool exists = FileExists(name);
  if (!exists) View.MessageDlg("File not found\r\r" + name, mtError, mbOK, NotAFileReason(name));
  bool loaded = exists && LoadTheHexFile(name);
  if (loaded) {
    if (Merge) {
      TOverlap overlap;
      MergeCells(Image.FRomData, Image.FStaged.Rom, Chip.FRomBlank, "ROM", 4, overlap);
      MergeCells(Image.FEepromData, Image.FStaged.Eeprom, 255, "EEPROM", 2, overlap);
      // A reload of the set merges the same files again: said once, when chosen.
      if (fromDialog && overlap.Count > 0)
        View.MessageDlg("Merged, but " + std::to_string(overlap.Count) + " of the words of " + ExtractFileName(name) +
                            (overlap.Count == 1 ? " overlaps" : " overlap") +
                            " the image: the image keeps its own values there.\r\r" + overlap.First,
                        mtInformation, mbOK);
    } else {
      Image.FRomData = Image.FStaged.Rom;
      Image.FEepromData = Image.FStaged.Eeprom;
      FuseEditFM.IDedit.Text = Image.FStaged.IdText;
      for (int k = 1; k <= 7; ++k) Config.FFuse[k] = Image.FStaged.Fuse[k];
    }
    UpdateFuses();
    if (fromDialog) {
      Image.FHexFiles.push_back(name);
      AddToRecentFileNamesMenu(name, Merge);
    }
    // Only a name chosen in the dialog moves the folder; loads by name before
    // any dialog keep the one restored at start-up.
    if (!OpenDialog1.FileName.empty()) Settings.FHexDir = ExtractFilePath(OpenDialog1.FileName);
    CreateCodeData();
  } else if (!Merge || FileSaveQuery(true)) {
    // A bad merge would empty an image with changes no file holds: after the
    // save question, Cancel (or a save not made) keeps the image as it was.
    ResetCodeMemory(false, true);
    Image.FFilesWithoutEnd.clear();
  }
  DisplayCodeLines();
  SetCaption();
  Ctl.StatusLabel.Caption = "Ready";
  SetCurrentDir(FExeDir);
  return loaded;
}

bool TProjFm::LoadMultipleHexFiles() {
  if (Ctl.ChipSelect.ItemIndex == -1) return false;
  if (Image.FHexFiles.empty()) return true;
  ResetCodeMemory(true, false);
  // A failed load empties FHexFiles, so walk a copy.
  const TStringList names = Image.FHexFiles;
  for (size_t i = 0; i < names.size(); ++i)
    if (!DoLoadProcedure(i > 0, names[i])) return false;
  return true;
}

// The file choosers open where the user's files are: the folder of the file
// in use, else the last folder used, else home; never the program's own
// data folder, which is hidden and holds no work of the user's.
void TProjFm::SetTheCurrentDirectory() {
  const std::string current = Image.FHexFiles.empty() ? std::string() : ExtractFilePath(Image.FHexFiles.back());
  for (const std::string& dir : {current, Settings.FHexDir, Platform.GetEnv("HOME").value_or(std::string())})
    if (!dir.empty() && dir != FExeDir && SetCurrentDir(dir)) return;
  SetCurrentDir(FExeDir);
}
