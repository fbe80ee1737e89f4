// "Erase": check the chip or erase it; the controller reads the choice.
#include <QDialog>
#include <QPushButton>
#include <QRadioButton>

#include "app/HelpSections.h"
#include "app/TEraseFm.h"
#include "app/TProjFm.h"
#include "ui/Dialogs.h"

// Draws the form's two choices as radio buttons and runs the dialog until it is closed. The
// buttons share one parent, so Qt makes them exclusive: checking one clears the other.
TModalResult ShowEraseDialog(QWidget* parent, TProjFm& fm, TEraseFm& form) {
  QDialog dialog(parent);
  dialog.setWindowTitle(QString::fromStdString(form.Caption));
  dialog.setFixedSize(250, 120);
  auto* check = new QRadioButton(QString::fromStdString(form.Echeck.Caption), &dialog);
  check->setObjectName("Echeck");
  check->setGeometry(24, 16, 120, 20);
  check->setChecked(form.Echeck.Checked);
  auto* chip = new QRadioButton(QString::fromStdString(form.Echip.Caption), &dialog);
  chip->setObjectName("Echip");
  chip->setGeometry(24, 44, 120, 20);
  chip->setChecked(form.Echip.Checked);
  auto addButton = [&dialog](const TButton& button, const char* name, int x) {
    auto* b = new QPushButton(QString::fromStdString(button.Caption), &dialog);
    b->setObjectName(name);
    b->setGeometry(x, 84, 70, 25);
    // Keeps Enter on OK, the default button, even when the focus is on another one.
    b->setAutoDefault(false);
    return b;
  };
  QPushButton* ok = addButton(form.OKButt, "OKButt", 10);
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  QObject::connect(addButton(form.CancelButt, "CancelButt", 90), &QPushButton::clicked, &dialog, &QDialog::reject);
  QObject::connect(addButton(form.HelpButt, "HelpButt", 170), &QPushButton::clicked, &dialog,
                   [&fm] { fm.HelpButtClick(HelpSectionOfContext(TEraseFm::HelpContext)); });
  // Centres the dialog on its parent. The middle of a 250 by 120 dialog is (124, 59), so a parent
  // centred at (500, 400) puts its corner at (376, 341).
  if (parent) dialog.move(parent->geometry().center() - dialog.rect().center());
  const bool accepted = dialog.exec() == QDialog::Accepted;
  // The choice goes back to the form only on OK; after Cancel the form still holds what it had
  // when the dialog opened.
  if (accepted) {
    form.Echeck.Checked = check->isChecked();
    form.Echip.Checked = chip->isChecked();
  }
  form.ModalResult = accepted ? mrOk : mrCancel;
  return form.ModalResult;
}
