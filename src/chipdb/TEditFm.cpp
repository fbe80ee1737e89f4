#include "chipdb/TEditFm.h"

#include "base/FileUtils.h"
#include "chipdb/SyntaxCheck.h"

namespace {
// Keys are recognised as the chip file check reads them, so a key written
// with blanks ("Chip Name =") still belongs to its own row.
bool HasKey(const std::string& line, const std::string& key) { return NormaliseHeaderLine(line).rfind(key, 0) == 0; }
}  // namespace

TEditFm::TEditFm() { Caption = "Chip Editor"; }

void TEditFm::FormShow() {
  FillChipGrid();
  FSelectedRow = -1;
}

void TEditFm::FillChipGrid() {
  ChipGrid.assign(1, TChipRow{"Chip", "Included", -1});
  for (size_t i = 0; i < FChipLines.size(); ++i) {
    if (!HasKey(FChipLines[i], "CHIPNAME=")) continue;
    const std::string normalised = NormaliseHeaderLine(FChipLines[i]);
    const std::string name = normalised.substr(normalised.find('=') + 1, 8);
    const std::string next = i + 1 < FChipLines.size() ? UpperCase(FChipLines[i + 1]) : std::string();
    if (next.empty()) continue;
    TChipRow row{name, "N", -1};
    if (HasKey(next, "INCLUDE=")) {
      row.Included = next.substr(next.size() - 1);
      row.IncludeLine = static_cast<int>(i + 1);
    }
    ChipGrid.push_back(row);
  }
}

void TEditFm::ChipGridSelectCell(int row) { FSelectedRow = row; }

void TEditFm::ChipGridDblClick() {
  if (FSelectedRow < 1 || FSelectedRow >= static_cast<int>(ChipGrid.size())) return;
  std::string& cell = ChipGrid[FSelectedRow].Included;
  cell = cell == "Y" ? "N" : "Y";
  // A second double click needs a new selection first.
  FSelectedRow = -1;
  FListChanged = true;
}

void TEditFm::FormCloseQuery(TView& view) {
  if (!FListChanged) return;
  if (view.MessageDlg("Chip list has changed.\r\rSave changes?", mtConfirmation, mbYesNo) == mrYes)
    ModifyChipList();
  else
    FListChanged = false;
}

void TEditFm::ModifyChipList() {
  for (size_t row = 1; row < ChipGrid.size(); ++row) {
    const int line = ChipGrid[row].IncludeLine;
    if (line >= 0 && line < static_cast<int>(FChipLines.size())) FChipLines[line] = "INCLUDE=" + ChipGrid[row].Included;
  }
}
