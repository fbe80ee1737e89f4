#include "app/TEditCodeFm.h"

#include <cctype>

#include "image/HexDigits.h"

namespace {

constexpr char kBackspace = 8;
constexpr char kEnter = 13;
constexpr char kEscape = 27;

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// Row r describes entry r - 1: its address, then the character of the
// value's low byte in square brackets, or a dot for one that does not print.
std::string Annotation(int row, int value) {
  std::string text = MyIntToHex(row - 1, 4);
  const int low = value & 0xFF;
  if (value >= 0 && low >= 32 && low <= 127) return text + " [" + static_cast<char>(low) + "]";
  return text + " [.]";
}

// VerifyHEX reads at most six digits; a longer cell could not be confirmed.
constexpr size_t kLongest = 6;

std::string Refusal(const std::string& text, const std::string& what, const std::string& largest) {
  return text + " is refused: " + what + " holds at most " + largest + ".";
}

// What one grid's cells hold and how they are confirmed.
template <typename Confirm, typename Annotate>
struct TGridRules {
  std::string What;     // "a program word"
  std::string Largest;  // the largest value as a cell shows it
  Confirm ConfirmCell;  // the cell's confirmed text, empty when refused
  Annotate AnnotateRow;
};

// The key table both grids share. Enter confirms the cell; the confirmed
// text is what Escape later brings back. Escape on a cell not being changed
// asks to close the editor: returns true then.
template <typename Confirm, typename Annotate>
bool GridKeyPress(TCodeGrid& grid, char& key, std::string& before, std::string& told,
                  const TGridRules<Confirm, Annotate>& rules) {
  key = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
  if (key == kBackspace) return false;
  if (!grid.HasSelection()) {
    if (key == kEscape) return true;
    if (!IsHexDigit(key) && key != kEnter) key = 0;
    return false;
  }
  std::string& cell = grid.Cells(1, grid.Row);
  if (key == kEnter) {
    const std::string confirmed = rules.ConfirmCell(cell);
    if (confirmed.empty()) {
      told = Refusal(cell, rules.What, rules.Largest);
      cell = before;
    } else {
      cell = before = confirmed;
      rules.AnnotateRow(grid.Row);
    }
  } else if (key == kEscape) {
    if (cell == before) return true;
    cell = before;
  } else if (!IsHexDigit(key)) {
    key = 0;
  } else if (cell.size() >= kLongest) {
    told = "A cell takes at most " + std::to_string(kLongest) + " digits.";
    key = 0;
  }
  return false;
}

// The first cell of a grid whose value its rule refuses: row, or 0.
template <typename Value>
int FirstRefused(const TCodeGrid& grid, Value value) {
  for (int row = 1; row < grid.RowCount(); ++row)
    if (value(grid.Cells(1, row)) < 0) return row;
  return 0;
}

std::vector<std::string> Values(const TCodeGrid& grid) {
  std::vector<std::string> values;
  for (int row = 1; row < grid.RowCount(); ++row) values.push_back(grid.Cells(1, row));
  return values;
}

}  // namespace

void TCodeGrid::Type(char key) {
  if (!HasSelection() || key == 0 || key == kEnter || key == kEscape) return;
  std::string& cell = Cells(1, Row);
  if (key == kBackspace) {
    if (!cell.empty()) cell.pop_back();
  } else {
    cell += key;
  }
}

void TEditCodeFm::WriteHeadings() {
  ROMGrid.Cells(0, 0) = "Address";
  ROMGrid.Cells(1, 0) = "Code";
  EEPROMGrid.Cells(0, 0) = "Address";
  EEPROMGrid.Cells(1, 0) = "Data";
}

void TEditCodeFm::FormActivate() {
  ROMGrid.Col = ROMGrid.Row = -1;
  EEPROMGrid.Col = EEPROMGrid.Row = -1;
  for (int row = 1; row < ROMGrid.RowCount(); ++row) ROMAddASCIItoAddress(row);
  for (int row = 1; row < EEPROMGrid.RowCount(); ++row) EEPROMAddASCIItoAddress(row);
  FEditCol = -1;
  FEditRow = -1;
  Told.clear();
  FRomOpened = Values(ROMGrid);
  FEepromOpened = Values(EEPROMGrid);
}

bool TEditCodeFm::HasEdits() const { return Values(ROMGrid) != FRomOpened || Values(EEPROMGrid) != FEepromOpened; }

bool TEditCodeFm::CloseQuery() {
  if (ModalResult == mrOk) {
    // A value typed and never confirmed is checked as Enter would.
    const int rom = FirstRefused(ROMGrid, [this](const std::string& t) { return RomCellValue(t); });
    const int eeprom = rom ? 0 : FirstRefused(EEPROMGrid, EepromCellValue);
    if (rom)
      Told = "ROM " + MyIntToHex(rom - 1, 4) + ": " +
             Refusal(ROMGrid.Cells(1, rom), "a program word", RomCellText(FRomMax));
    else if (eeprom)
      Told =
          "EEPROM " + MyIntToHex(eeprom - 1, 4) + ": " + Refusal(EEPROMGrid.Cells(1, eeprom), "an EEPROM byte", "FF");
    else
      return true;
    ModalResult = mrNone;
    return false;
  }
  if (!HasEdits() || !ConfirmDiscard || ConfirmDiscard()) return true;
  ModalResult = mrNone;
  return false;
}

void TEditCodeFm::ROMAddASCIItoAddress(int row) {
  ROMGrid.Cells(0, row) = Annotation(row, VerifyHEX(ROMGrid.Cells(1, row)));
}

void TEditCodeFm::EEPROMAddASCIItoAddress(int row) {
  EEPROMGrid.Cells(0, row) = Annotation(row, VerifyHEX(EEPROMGrid.Cells(1, row)));
}

void TEditCodeFm::ROMGridSelectCell(int col, int row) {
  ROMGrid.Col = col;
  ROMGrid.Row = row;
  FRomCellBefore = ROMGrid.Cells(col, row);
  Told.clear();
  FEditCol = col;
  FEditRow = row;
}

void TEditCodeFm::EEPROMGridSelectCell(int col, int row) {
  EEPROMGrid.Col = col;
  EEPROMGrid.Row = row;
  FEepromCellBefore = EEPROMGrid.Cells(col, row);
  Told.clear();
  FEditCol = col;
  FEditRow = row;
}

int TEditCodeFm::RomCellValue(const std::string& text) const {
  const int value = text.empty() ? FRomMax : VerifyHEX(text);
  return value < 0 || value > FRomMax ? -1 : value;
}

int TEditCodeFm::EepromCellValue(const std::string& text) {
  const int value = text.empty() ? 0xFF : VerifyHEX(text);
  return value < 0 || value > 0xFF ? -1 : value;
}

std::string TEditCodeFm::RomCellText(int value) const {
  const std::string text = MyIntToHex(value, 4);
  return FRomMax == 0xFFF ? text.substr(1) : text;
}

std::string TEditCodeFm::EepromCellText(int value) { return MyIntToHex(value, 2); }

void TEditCodeFm::ROMGridKeyPress(char& Key) {
  const auto confirm = [this](const std::string& text) {
    const int value = RomCellValue(text);
    return value < 0 ? std::string() : RomCellText(value);
  };
  const auto annotate = [this](int row) { ROMAddASCIItoAddress(row); };
  const TGridRules<decltype(confirm), decltype(annotate)> rules{"a program word", RomCellText(FRomMax), confirm,
                                                                annotate};
  if (GridKeyPress(ROMGrid, Key, FRomCellBefore, Told, rules)) ModalResult = mrCancel;
}

void TEditCodeFm::EEPROMGridKeyPress(char& Key) {
  const auto confirm = [](const std::string& text) {
    const int value = EepromCellValue(text);
    return value < 0 ? std::string() : EepromCellText(value);
  };
  const auto annotate = [this](int row) { EEPROMAddASCIItoAddress(row); };
  const TGridRules<decltype(confirm), decltype(annotate)> rules{"an EEPROM byte", "FF", confirm, annotate};
  if (GridKeyPress(EEPROMGrid, Key, FEepromCellBefore, Told, rules)) ModalResult = mrCancel;
}
