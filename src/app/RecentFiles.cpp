// The four recent HEX file sets ("+" joins the files of one set).
#include <algorithm>

#include "app/TProjFm.h"
#include "base/FileUtils.h"
#include "image/HexReader.h"

namespace {

TStringList SplitEntry(const std::string& entry) {
  TStringList names;
  size_t start = 0;
  for (;;) {
    size_t plus = entry.find('+', start);
    names.push_back(entry.substr(start, plus == std::string::npos ? std::string::npos : plus - start));
    if (plus == std::string::npos) break;
    start = plus + 1;
  }
  return names;
}

std::string JoinEntry(TStringList::const_iterator first, TStringList::const_iterator last) {
  std::string entry;
  for (auto it = first; it != last; ++it) entry += (entry.empty() ? "" : "+") + *it;
  return entry;
}

const std::string kEmpty = "?";

// A menu row shows at most this much; a longer one loses its middle, so both
// the start of the path and the file name stay in sight.
constexpr size_t kCaptionLength = 80;

std::string ElideMiddle(const std::string& text) {
  if (text.size() <= kCaptionLength) return text;
  const std::string dots = "...";
  const size_t head = (kCaptionLength - dots.size()) / 2;
  const size_t tail = kCaptionLength - dots.size() - head;
  return text.substr(0, head) + dots + text.substr(text.size() - tail);
}

// The entries in order, each once, empty places at the end: the menu shows
// no entry twice and no blank row between entries.
void CloseUp(std::array<std::string, 4>& entries) {
  std::array<std::string, 4> kept{kEmpty, kEmpty, kEmpty, kEmpty};
  size_t n = 0;
  for (const std::string& entry : entries)
    if (entry != kEmpty && !entry.empty() && std::find(kept.begin(), kept.begin() + n, entry) == kept.begin() + n)
      kept[n++] = entry;
  entries = kept;
}

// entry becomes entry 1; the others keep their order below it.
void PutFirst(std::array<std::string, 4>& entries, const std::string& entry) {
  std::array<std::string, 4> moved{entry, kEmpty, kEmpty, kEmpty};
  size_t n = 1;
  for (const std::string& other : entries)
    if (other != entry && n < moved.size()) moved[n++] = other;
  entries = moved;
}

}  // namespace

bool TProjFm::CheckFileNames(const std::string& entry) {
  if (entry == "?") return false;
  for (const std::string& name : SplitEntry(entry))
    if (!FileExists(name)) return false;
  return true;
}

void TProjFm::SetRecentFileNames() {
  CloseUp(Settings.FRecentFiles);
  for (size_t i = 0; i < Settings.FRecentFiles.size(); ++i) {
    std::string caption;
    if (Settings.FRecentFiles[i] != "?") {
      // Paths, not bare names: two files of one name in two folders differ.
      for (const std::string& name : SplitEntry(Settings.FRecentFiles[i])) caption += " " + name;
      caption = ElideMiddle(caption);
      // A menu takes "&" for the letter after it; a folder "R&D" is shown as named.
      for (size_t at = caption.find('&'); at != std::string::npos; at = caption.find('&', at + 2))
        caption.insert(at, 1, '&');
    }
    Ctl.RecentFile1[i].Caption = caption;
    Ctl.RecentFile1[i].Visible = !caption.empty();
  }
  Settings.FHexDir =
      Settings.FRecentFiles[0] == "?" ? std::string() : ExtractFilePath(SplitEntry(Settings.FRecentFiles[0]).back());
}

void TProjFm::SetFileNamesListFromFile(const std::string& entry) {
  Image.FHexFiles.clear();
  if (entry == "?") return;
  Image.FHexFiles = SplitEntry(entry);
}

void TProjFm::AddToRecentFileNamesMenu(const std::string& FileName, bool Merged) {
  if (Merged && Image.FHexFiles.size() > 1) {
    // The merged set takes the place of the set it grew from; a set that had
    // no entry (a file from the command line) gets one of its own.
    const std::string grown = JoinEntry(Image.FHexFiles.begin(), Image.FHexFiles.end());
    if (Settings.FRecentFiles[0] == JoinEntry(Image.FHexFiles.begin(), Image.FHexFiles.end() - 1))
      Settings.FRecentFiles[0] = grown;
    else
      PutFirst(Settings.FRecentFiles, grown);
  } else {
    PutFirst(Settings.FRecentFiles, FileName);
  }
  SetRecentFileNames();
}

void TProjFm::RecentFileClick(int index) {
  if (index < 0 || index > 3) return;
  if (!IsChipSelected()) return;
  // A save at the question enters the saved file first and moves the others
  // down: the entry is the one the user picked, not what is at its place now.
  const std::string entry = Settings.FRecentFiles[static_cast<size_t>(index)];
  const bool empty = Ctl.RecentFile1[index].Caption.empty();
  if (!FileSaveQuery(true)) return;
  if (empty) return;
  PutFirst(Settings.FRecentFiles, entry);
  SetRecentFileNames();
  SetFileNamesListFromFile(Settings.FRecentFiles[0]);
  LoadMultipleHexFiles();
}

void TProjFm::Refresh1Click() { ReloadHexFiles(); }

bool TProjFm::ReloadHexFiles() {
  if (Ctl.ChipSelect.ItemIndex == -1) return false;
  if (Image.FHexFiles.empty()) return true;
  // A file gone in the middle of a rebuild must not take the image, and the
  // names to reload it by, with it.
  for (const std::string& name : Image.FHexFiles)
    if (!FileExists(name)) {
      View.MessageDlg("File not found\r\r" + name + "\r\rThe data shown is kept.", mtError, mbOK, NotAFileReason(name));
      return false;
    }
  // Unattended, a file emptied by a failed build since start-up must not
  // program blank chips and call them good.
  if (FCommandLineProgramming)
    for (const std::string& name : Image.FHexFiles)
      if (!HexFileHoldsData(name)) {
        View.MessageDlg("Cannot program: the HEX file [ " + name + " ] holds no data", mtError, mbOK);
        return false;
      }
  if (!FileSaveQuery(true)) return false;
  // A file caught half written fails the load after emptying the image; the
  // image and the names come back, so Refresh can try again.
  const TMemoryImage image = Image;
  const TConfigWords config = Config;
  const TEdit id = FuseEditFM.IDedit;
  const auto slots = FuseEditFM.Slots;
  if (LoadMultipleHexFiles()) return true;
  Image = image;
  Config = config;
  FuseEditFM.IDedit = id;
  FuseEditFM.Slots = slots;
  CreateCodeData();
  DisplayCodeLines();
  SetCaption();
  View.MessageDlg("The files were not reloaded.\r\rThe data shown is kept.", mtError, mbOK);
  return false;
}

void TProjFm::Clear1Click() {
  if (!FileSaveQuery(true)) return;
  ResetCodeMemory(false, true);
  SetCaption();
}

void TProjFm::AutoUpdateFiles1Click() { Ctl.AutoUpdateFiles1.Checked = !Ctl.AutoUpdateFiles1.Checked; }
