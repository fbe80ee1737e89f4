// The code editor: ROM words and EEPROM bytes in two grids, with the key
// rules that keep every confirmed cell a valid value.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "base/TForm.h"

// A string grid of two columns: column 0 the address with the cell's
// character, column 1 the value. Row 0 holds the headings.
struct TCodeGrid {
  std::vector<std::array<std::string, 2>> Rows = std::vector<std::array<std::string, 2>>(20);
  int Col = -1;  // the selected cell, -1 when none
  int Row = -1;

  int RowCount() const { return static_cast<int>(Rows.size()); }
  void SetRowCount(int n) { Rows.resize(n < 1 ? 1 : static_cast<size_t>(n)); }
  std::string& Cells(int col, int row) { return Rows[static_cast<size_t>(row)][static_cast<size_t>(col)]; }
  const std::string& Cells(int col, int row) const { return Rows[static_cast<size_t>(row)][static_cast<size_t>(col)]; }
  bool HasSelection() const { return Row > 0 && Row < RowCount() && Col == 1; }
  // The grid's own handling of a key that passed the filter: a character is
  // typed at the end of the selected cell, Backspace removes the last one.
  void Type(char key);
};

class TEditCodeFm : public TForm {
 public:
  TEditCodeFm() { Caption = "Code Editor"; }

  TCodeGrid ROMGrid;
  TCodeGrid EEPROMGrid;
  int FEditCol = -1;
  int FEditRow = -1;
  std::string FRomCellBefore;
  std::string FEepromCellBefore;
  int FRomMax = 0x3FFF;
  // What the editor says under the grids: why a value was refused, empty
  // when there is nothing to say.
  std::string Told;
  // Asks whether edits may be thrown away; true lets the editor close.
  std::function<bool()> ConfirmDiscard;

  // The headings, written once at start-up.
  void WriteHeadings();
  void FormActivate();
  void ROMAddASCIItoAddress(int row);
  void EEPROMAddASCIItoAddress(int row);
  void ROMGridSelectCell(int col, int row);
  void EEPROMGridSelectCell(int col, int row);
  // Key filters: Key becomes 0 when the key is dropped.
  void ROMGridKeyPress(char& Key);
  void EEPROMGridKeyPress(char& Key);
  void SpeedButton1Click() { ModalResult = mrOk; }
  void SpeedButton2Click() { ModalResult = mrCancel; }
  // Whether the editor may close with ModalResult: OK refuses a cell whose
  // value does not fit, anything else asks before edits are thrown away.
  // A refusal puts ModalResult back to mrNone.
  bool CloseQuery();
  // A cell differs from what the editor opened with.
  bool HasEdits() const;

  // The value a cell's text confirms to under the Enter rule, -1 when it is
  // refused. An empty ROM cell is the chip's blank word, an empty EEPROM
  // cell FF.
  int RomCellValue(const std::string& text) const;
  static int EepromCellValue(const std::string& text);
  // A value as the cells show it: four digits (three for 12-bit words), two for bytes.
  std::string RomCellText(int value) const;
  static std::string EepromCellText(int value);

 private:
  // Column 1 of both grids as the editor opened.
  std::vector<std::string> FRomOpened, FEepromOpened;
};
