// The four recent HEX file sets ("+" joins the files of one set).
#include "app/FileUtils.h"
#include "app/TProjFm.h"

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

}  // namespace

bool TProjFm::CheckFileNames(const std::string& entry) {
  if (entry == "?") return false;
  for (const std::string& name : SplitEntry(entry))
    if (!FileExists(name)) return false;
  return true;
}

void TProjFm::SetRecentFileNames() {
  for (size_t i = 0; i < FRecentFiles.size(); ++i) {
    std::string caption;
    if (FRecentFiles[i] != "?") {
      for (const std::string& name : SplitEntry(FRecentFiles[i])) caption += " " + ExtractFileName(name);
      if (caption.size() > 80) caption.resize(80);
    }
    Ctl.RecentFile1[i].Caption = caption;
    Ctl.RecentFile1[i].Visible = true;
  }
  FHexDir = FRecentFiles[0] == "?" ? std::string() : ExtractFilePath(SplitEntry(FRecentFiles[0]).back());
}

void TProjFm::SetFileNamesListFromFile(const std::string& entry) {
  FHexFiles.clear();
  if (entry == "?") return;
  FHexFiles = SplitEntry(entry);
}

void TProjFm::AddToRecentFileNamesMenu(const std::string& FileName, bool Merged) {
  if (Merged && FHexFiles.size() > 1) {
    FRecentFiles[0] += "+" + FileName;
  } else if (FRecentFiles[0] != FileName) {
    FRecentFiles = {FileName, FRecentFiles[0], FRecentFiles[1], FRecentFiles[2]};
  }
  SetRecentFileNames();
}

void TProjFm::RecentFileClick(int index) {
  if (index < 0 || index > 3) return;
  if (!IsChipSelected()) return;
  if (!FileSaveQuery(true)) return;
  if (Ctl.RecentFile1[index].Caption.empty()) return;
  std::string chosen = FRecentFiles[index];
  for (int i = index; i > 0; --i) FRecentFiles[i] = FRecentFiles[i - 1];
  FRecentFiles[0] = chosen;
  SetRecentFileNames();
  SetFileNamesListFromFile(FRecentFiles[0]);
  LoadMultipleHexFiles();
}

void TProjFm::Refresh1Click() { LoadMultipleHexFiles(); }

void TProjFm::Clear1Click() {
  if (!FileSaveQuery(true)) return;
  ResetCodeMemory(false, true);
  SetCaption();
}

void TProjFm::AutoUpdateFiles1Click() { Ctl.AutoUpdateFiles1.Checked = !Ctl.AutoUpdateFiles1.Checked; }
