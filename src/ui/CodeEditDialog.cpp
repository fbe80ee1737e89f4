// "Code Editor": the ROM and EEPROM grids side by side. The grids are views
// of the core form's cells through a model, so the largest chip opens at
// once; every key goes through the core form's filter.
#include <QAbstractTableModel>
#include <QDialog>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <cctype>
#include <functional>

#include "app/HelpSections.h"
#include "app/TEditCodeFm.h"
#include "app/TProjFm.h"
#include "ui/Dialogs.h"

namespace {

constexpr int kRowHeight = 18;
constexpr int kGridWidth = 230, kGridHeight = 380;

// The data rows of a grid (row 0, the headings, is the header).
class CodeGridModel : public QAbstractTableModel {
 public:
  explicit CodeGridModel(TCodeGrid& grid, QObject* parent) : QAbstractTableModel(parent), FGrid(grid) {}
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : FGrid.RowCount() - 1; }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 2; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole) return {};
    return QString::fromLatin1(FGrid.Cells(index.column(), index.row() + 1).c_str());
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return QString::fromLatin1(FGrid.Cells(section, 0).c_str());
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    // The address column is fixed, as the headings are.
    return index.column() == 0 ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  }
  void RowChanged(int gridRow) { emit dataChanged(index(gridRow - 1, 0), index(gridRow - 1, 1)); }

 private:
  TCodeGrid& FGrid;
};

// A grid whose keys pass the core form's filter before the cell takes them.
class CodeGridView : public QTableView {
 public:
  // handled: called after every key and selection the form took.
  CodeGridView(TCodeGrid& grid, std::function<void(char&)> keyPress, std::function<void(int, int)> selectCell,
               std::function<void()> handled, QWidget* parent)
      : QTableView(parent), FGrid(grid), FKeyPress(std::move(keyPress)), FHandled(std::move(handled)) {
    FModel = new CodeGridModel(grid, this);
    setModel(FModel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    setColumnWidth(0, 110);
    setColumnWidth(1, 90);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    setFont(mono);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this, selectCell = std::move(selectCell)](const QModelIndex& current) {
              FFresh = true;
              if (current.isValid()) selectCell(current.column(), current.row() + 1);
              FHandled();
            });
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    char key = KeyChar(event);
    if (key == 0) {
      QTableView::keyPressEvent(event);  // moving about the grid
      return;
    }
    const int row = FGrid.Row;
    const bool ends = key == 13 || key == 27;
    // A digit typed on a cell just selected replaces its value, as in any
    // grid editor; later digits add to what is being typed.
    if (FFresh && !ends && std::isxdigit(static_cast<unsigned char>(key)) && FGrid.HasSelection())
      FGrid.Cells(1, row).clear();
    FKeyPress(key);
    FGrid.Type(key);
    if (key != 0) FFresh = ends;
    if (row > 0) FModel->RowChanged(row);
    // Enter and Escape end here: the form decides whether Escape closes.
    event->accept();
    FHandled();
  }
  // A double click starts editing the cell: the next digit replaces its value.
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    QTableView::mouseDoubleClickEvent(event);
    FFresh = true;
  }

 private:
  static char KeyChar(const QKeyEvent* event) {
    switch (event->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        return 13;
      case Qt::Key_Escape:
        return 27;
      case Qt::Key_Backspace:
        return 8;
      default:
        break;
    }
    const QString text = event->text();
    if (text.size() != 1 || event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return 0;
    const char16_t c = text.at(0).unicode();
    // Printable keys all reach the filter, which drops what a cell cannot hold.
    return c >= 32 && c < 127 ? static_cast<char>(c) : 0;
  }

  TCodeGrid& FGrid;
  std::function<void(char&)> FKeyPress;
  std::function<void()> FHandled;
  CodeGridModel* FModel;
  bool FFresh = true;  // nothing typed into the selected cell yet
};

class CodeEditDialog : public QDialog {
 public:
  CodeEditDialog(QWidget* parent, TProjFm& fm, TEditCodeFm& form) : QDialog(parent), FForm(form) {
    setWindowTitle(QString::fromStdString(form.Caption));
    setFixedSize(2 * kGridWidth + 24, kGridHeight + 70);
    auto* romLabel = new QLabel("ROM", this);
    romLabel->setGeometry(8, 4, kGridWidth, 18);
    auto* eepromLabel = new QLabel("EEPROM", this);
    eepromLabel->setGeometry(16 + kGridWidth, 4, kGridWidth, 18);
    // A value the form refuses is named, not silently put back.
    FTold = new QLabel(this);
    FTold->setObjectName("RefusedLabel");
    FTold->setGeometry(8, kGridHeight + 26, width() - 3 * 82 - 16, 36);
    FTold->setWordWrap(true);
    // Escape on a cell not being changed closes the editor.
    auto handled = [this, &form] {
      FTold->setText(QString::fromStdString(form.Told));
      if (form.ModalResult == mrCancel) reject();
    };
    auto* rom = new CodeGridView(
        form.ROMGrid, [&form](char& key) { form.ROMGridKeyPress(key); },
        [&form](int col, int row) { form.ROMGridSelectCell(col, row); }, handled, this);
    rom->setObjectName("ROMGrid");
    rom->setGeometry(8, 24, kGridWidth, kGridHeight);
    auto* eeprom = new CodeGridView(
        form.EEPROMGrid, [&form](char& key) { form.EEPROMGridKeyPress(key); },
        [&form](int col, int row) { form.EEPROMGridSelectCell(col, row); }, handled, this);
    eeprom->setObjectName("EEPROMGrid");
    eeprom->setGeometry(16 + kGridWidth, 24, kGridWidth, kGridHeight);

    const int y = kGridHeight + 36;
    auto* ok = new QPushButton("&OK", this);
    ok->setObjectName("SpeedButton1");
    ok->setGeometry(width() - 3 * 82, y, 75, 25);
    connect(ok, &QPushButton::clicked, this, [this, &form] {
      form.SpeedButton1Click();
      if (form.CloseQuery())
        accept();
      else
        FTold->setText(QString::fromStdString(form.Told));
    });
    auto* cancel = new QPushButton("&Cancel", this);
    cancel->setObjectName("SpeedButton2");
    cancel->setGeometry(width() - 2 * 82, y, 75, 25);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* help = new QPushButton("Help", this);
    help->setObjectName("HelpButt");
    help->setGeometry(width() - 82, y, 75, 25);
    connect(help, &QPushButton::clicked, this, [&fm] { fm.HelpButtClick(HelpSection::CodeEditor); });
  }

  // Cancel, Escape and the window's close all come here: edits are not
  // thrown away without a question.
  void reject() override {
    FForm.SpeedButton2Click();
    if (FForm.CloseQuery()) QDialog::reject();
  }

 private:
  TEditCodeFm& FForm;
  QLabel* FTold = nullptr;
};

}  // namespace

TModalResult ShowCodeEditDialog(QWidget* parent, TProjFm& fm, TEditCodeFm& form) {
  CodeEditDialog dialog(parent, fm, form);
  return dialog.exec() == QDialog::Accepted ? mrOk : mrCancel;
}
