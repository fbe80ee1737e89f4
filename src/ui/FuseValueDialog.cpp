// The configuration and calibration word viewer: seven rows of name and
// value, shown as the core form sets them.
#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "app/HelpSections.h"
#include "app/TProjFm.h"
#include "config/TFuseValFm.h"
#include "ui/Dialogs.h"

// Reads the form once while building, so later changes to it would not show. The widgets are
// children of the dialog on the stack and go with it when the function returns.
TModalResult ShowFuseValueDialog(QWidget* parent, TProjFm& fm, TFuseValFm& form) {
  QDialog dialog(parent);
  dialog.setWindowTitle(QString::fromStdString(form.Caption));
  dialog.setFixedSize(210, 164);
  for (int k = 1; k <= TFuseValFm::RowCount; ++k) {
    const TFuseValRow& row = form.Rows[k - 1];
    // Seven rows, 18 apart, start at 6 to 114; the last ends at 130, just above the buttons at
    // 134.
    int y = 6 + (k - 1) * 18;
    auto* name = new QLabel(QString::fromStdString(row.Label.Caption), &dialog);
    name->setTextFormat(Qt::PlainText);  // names from the chip list, never markup
    name->setObjectName(QString("Label%1").arg(k));
    name->setGeometry(40, y, 70, 16);
    // A hidden row keeps its place, as the rows below do not move up.
    name->setVisible(row.Label.Visible);
    auto* value = new QLabel(QString::fromStdString(row.FuseLabel.Caption), &dialog);
    value->setTextFormat(Qt::PlainText);
    value->setObjectName(QString("FuseLabel%1").arg(k));
    value->setGeometry(120, y, 60, 16);
    value->setVisible(row.FuseLabel.Visible);
  }
  auto* ok = new QPushButton(QString::fromStdString(form.OKButt.Caption), &dialog);
  ok->setObjectName("OKButt");
  ok->setGeometry(22, 134, 75, 25);
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  auto* help = new QPushButton(QString::fromStdString(form.HelpButt.Caption), &dialog);
  help->setObjectName("HelpButt");
  help->setGeometry(113, 134, 75, 25);
  // Keeps Enter with OK even while Help has the focus.
  help->setAutoDefault(false);
  QObject::connect(help, &QPushButton::clicked, &dialog, [&fm] { fm.HelpButtClick(HelpSection::FuseValues); });
  // Only OK accepts; Esc or the window's close button gives mrCancel.
  return dialog.exec() == QDialog::Accepted ? mrOk : mrCancel;
}
