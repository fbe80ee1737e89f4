// The configuration and calibration word viewer.
#pragma once

#include <array>

#include "base/TForm.h"

struct TFuseValRow {
  TLabel Label;      // "Fuse k", or "CAL k" in the first two rows
  TLabel FuseLabel;  // the word as 4 hex digits
  int Tag = 0;       // k - 1
};

class TFuseValFm : public TForm {
 public:
  static constexpr int RowCount = 7;

  TFuseValFm();

  std::array<TFuseValRow, RowCount> Rows;  // Rows[k-1]: Label<k>, FuseLabel<k>
  TButton OKButt{"OK"}, HelpButt{"Help"};

  // Name the first two rows for words or calibration values and show the rows
  // whose Tag is at most count.
  void ShowLabels(int count, bool calibration);
};
