// "Chip Editor": the grid of chips and their Included flags. A double click
// toggles the flag of the row selected last; the core form decides.
#include <QDialog>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

#include "app/HelpSections.h"
#include "app/TProjFm.h"
#include "chipdb/TEditFm.h"
#include "ui/Dialogs.h"

namespace {

constexpr int ClientWidth = 224, ClientHeight = 286;
constexpr int ChipColumnWidth = 135, IncludedColumnWidth = 67, RowHeight = 24;

// The core form holds the rows and the grid shows a copy of them. Selections and double clicks go
// to the form, and Fill copies its rows back after each double click, so the grid never changes a
// flag itself.
class ChipEditorDialog : public QDialog {
 public:
  ChipEditorDialog(QWidget* parent, TProjFm& fm, TEditFm& form) : QDialog(parent), FForm(form) {
    setWindowTitle(QString::fromStdString(form.Caption));
    setFixedSize(ClientWidth, ClientHeight);

    FGrid = new QTableWidget(this);
    FGrid->setObjectName("ChipGrid");
    FGrid->setGeometry(4, 4, ClientWidth - 8, ClientHeight - 44);
    FGrid->setColumnCount(2);
    // The columns take 135 + 67 = 202 of the grid's 216 pixels; the rest is left for the frame and
    // the vertical scroll bar, which is always shown.
    FGrid->setColumnWidth(0, ChipColumnWidth);
    FGrid->setColumnWidth(1, IncludedColumnWidth);
    FGrid->verticalHeader()->hide();
    FGrid->verticalHeader()->setDefaultSectionSize(RowHeight);
    FGrid->horizontalHeader()->setFixedHeight(RowHeight);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Filled before the signals are connected, so nothing the first fill does can reach the form
    // as a selection.
    Fill();
    // Grid rows count from 1 below the fixed header row.
    connect(FGrid, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
      // Qt reports row -1 when no cell is current. That is not passed on, so the form keeps the
      // row it was given last.
      if (row >= 0) FForm.ChipGridSelectCell(row + 1);
    });
    // The form gets no row here: it acts on the one ChipGridSelectCell gave it, which the first
    // press of the double click has already set.
    connect(FGrid, &QTableWidget::cellDoubleClicked, this, [this](int, int) {
      FForm.ChipGridDblClick();
      Fill();
    });

    auto* close = new QPushButton("Close", this);
    close->setObjectName("CloseButt");
    close->setGeometry(ClientWidth - 2 * 75 - 12, ClientHeight - 34, 75, 25);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* help = new QPushButton("Help", this);
    help->setObjectName("HelpButt");
    help->setGeometry(ClientWidth - 75 - 6, ClientHeight - 34, 75, 25);
    connect(help, &QPushButton::clicked, this, [&fm] { fm.HelpButtClick(HelpSection::ChipListEditor); });
  }

 private:
  // Row 0 of the form holds the headings, so five form rows make four table rows, and form row 4
  // lands in table row 3. An empty list returns early, because rows[0] is read and the row count
  // would come out as -1.
  void Fill() {
    const auto& rows = FForm.ChipGrid;
    if (rows.empty()) return;
    // Keeps a change of the row count from reporting a new current cell to the form while the rows
    // are being copied.
    QSignalBlocker block(FGrid);
    FGrid->setHorizontalHeaderLabels({QString::fromStdString(rows[0].Chip), QString::fromStdString(rows[0].Included)});
    FGrid->setRowCount(static_cast<int>(rows.size()) - 1);
    for (size_t r = 1; r < rows.size(); ++r) {
      SetCell(static_cast<int>(r) - 1, 0, rows[r].Chip);
      SetCell(static_cast<int>(r) - 1, 1, rows[r].Included);
    }
  }
  // A cell has no item until its first fill. The table owns the item from setItem on, and later
  // fills only change its text.
  void SetCell(int row, int column, const std::string& text) {
    QTableWidgetItem* item = FGrid->item(row, column);
    if (!item) {
      item = new QTableWidgetItem;
      FGrid->setItem(row, column, item);
    }
    item->setText(QString::fromStdString(text));
  }

  TEditFm& FForm;
  QTableWidget* FGrid = nullptr;
};

}  // namespace

// The result is mrOk however the dialog closes: each toggle reached the form at its double click,
// so there is nothing left to take back.
TModalResult ShowChipEditorDialog(QWidget* parent, TProjFm& fm, TEditFm& form) {
  ChipEditorDialog dialog(parent, fm, form);
  dialog.exec();
  return mrOk;
}
