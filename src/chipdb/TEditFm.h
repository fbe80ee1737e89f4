// "Chip Editor": which chips the selector offers, by the INCLUDE flag of each
// record of chipinfo.cid.
#pragma once

#include <string>
#include <vector>

#include "base/TForm.h"
#include "base/TView.h"

class TEditFm : public TForm {
 public:
  struct TChipRow {
    std::string Chip;      // first 8 characters of the name, upper case
    std::string Included;  // "Y", "N", or what the file holds
    int IncludeLine = -1;  // index in FChipLines of the record's INCLUDE line
  };

  TEditFm();

  TStringList FChipLines;  // the file as read, not normalised
  int FSelectedRow = -1;
  bool FListChanged = false;
  // ChipGrid: row 0 is the fixed header "Chip" / "Included".
  std::vector<TChipRow> ChipGrid;

  void FormShow();
  void FillChipGrid();
  void ChipGridSelectCell(int row);
  void ChipGridDblClick();
  // Asks whether to save a changed list; the dialog closes either way.
  void FormCloseQuery(TView& view);
  void ModifyChipList();
};
