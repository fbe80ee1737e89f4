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

// The key table both grids share; they differ in the longest cell a digit
// may extend, how a cell confirms and how it is annotated.
template <typename Confirm, typename Annotate>
void GridKeyPress(TCodeGrid& grid, char& key, size_t longest, const std::string& before, Confirm confirm,
                  Annotate annotate) {
  key = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
  if (key == kBackspace) return;
  if (!grid.HasSelection()) {
    if (!IsHexDigit(key) && key != kEnter && key != kEscape) key = 0;
    return;
  }
  std::string& cell = grid.Cells(1, grid.Row);
  if (key == kEnter) {
    // confirm gives the cell's new text, empty when the value is refused.
    const std::string confirmed = confirm(cell);
    if (confirmed.empty()) {
      cell = before;
    } else {
      cell = confirmed;
      annotate(grid.Row);
    }
  } else if (key == kEscape) {
    cell = before;
  } else if (!IsHexDigit(key) || cell.size() > longest) {
    key = 0;
  }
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
  FEditCol = col;
  FEditRow = row;
}

void TEditCodeFm::EEPROMGridSelectCell(int col, int row) {
  EEPROMGrid.Col = col;
  EEPROMGrid.Row = row;
  FEepromCellBefore = EEPROMGrid.Cells(col, row);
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
  GridKeyPress(
      ROMGrid, Key, 3, FRomCellBefore,
      [this](const std::string& text) {
        const int value = RomCellValue(text);
        return value < 0 ? std::string() : RomCellText(value);
      },
      [this](int row) { ROMAddASCIItoAddress(row); });
}

void TEditCodeFm::EEPROMGridKeyPress(char& Key) {
  GridKeyPress(
      EEPROMGrid, Key, 1, FEepromCellBefore,
      [](const std::string& text) {
        const int value = EepromCellValue(text);
        return value < 0 ? std::string() : EepromCellText(value);
      },
      [this](int row) { EEPROMAddASCIItoAddress(row); });
}
