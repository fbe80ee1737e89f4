// The chip editor's Qt dialog on the real main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include "MainWindowHarness.h"
#include "data/chipdb/ChipFixtures.h"

namespace {

// Answers the next message box with `button` once it is up.
void AnswerMessage(QMessageBox::StandardButton button, QString* text) {
  QTimer::singleShot(0, [button, text] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box || !box->isVisible()) continue;
      *text = box->text();
      box->button(button)->click();
      return;
    }
    ADD_FAILURE() << "no message box";
  });
}

TEST(ChipEditorDialog, GridToggleAndSave) {
  MainWindowHarness h;
  h.Dir.Write("chipinfo.cid", ChipFileText(ChipFileLines({Chip("16F84A"), Chip("PIC16F628A"), Chip("12F675")})));
  TProjFm& fm = *h.Fm;
  h.Window->Run([&] { ASSERT_TRUE(fm.CheckAndLoadChipData()); });

  QString question;
  QTimer::singleShot(0, h.Window.get(), [&] {
    QDialog* dialog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) dialog = d;
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QString("Chip Editor"));
    EXPECT_EQ(dialog->size(), QSize(224, 286));
    auto* grid = dialog->findChild<QTableWidget*>("ChipGrid");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), QString("Chip"));
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), QString("Included"));
    EXPECT_EQ(grid->columnWidth(0), 135);
    EXPECT_EQ(grid->columnWidth(1), 67);
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->item(1, 0)->text(), QString("PIC16F62"));
    EXPECT_EQ(grid->item(1, 1)->text(), QString("Y"));

    grid->setCurrentCell(1, 1);
    emit grid->cellDoubleClicked(1, 1);
    EXPECT_EQ(grid->item(1, 1)->text(), QString("N"));
    emit grid->cellDoubleClicked(1, 1);  // no new selection: no effect
    EXPECT_EQ(grid->item(1, 1)->text(), QString("N"));

    AnswerMessage(QMessageBox::Yes, &question);
    dialog->findChild<QPushButton*>("CloseButt")->click();
  });
  h.Window->Run([&] { fm.Edit1Click(); });

  EXPECT_EQ(question, QString("Chip list has changed.\n\nSave changes?"));
  EXPECT_EQ(fm.Ctl.ChipSelect.Items, (TStringList{"16F84A", "12F675"}));
  EXPECT_EQ(h.Window->ChipSelect()->count(), 2);
  EXPECT_NE(h.Dir.Read("chipinfo.cid").find("CHIPname=PIC16F628A\r\nINCLUDE=N\r\n"), std::string::npos);
}

}  // namespace
