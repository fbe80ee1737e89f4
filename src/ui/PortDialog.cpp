// "Serial Port Change": one digit for the port, and beside it what each
// number 1 to 9 opens on this machine.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/TProjFm.h"
#include "serial/TPortFm.h"
#include "ui/Dialogs.h"
#include "ui/KeyPressFilter.h"

namespace {

QString PortMapText(const TSerial& serial) {
  QStringList lines;
  for (int n = 1; n <= 9; ++n)
    lines << QString("COM %1: %2").arg(n).arg(QString::fromStdString(serial.MapPort(n).Name()));
  return lines.join('\n');
}

class PortDialog : public QDialog {
 public:
  PortDialog(QWidget* parent, TProjFm& fm, TPortFm& form) : QDialog(parent), FFm(fm), FForm(form) {
    setWindowTitle(QString::fromStdString(form.Caption));
    setFixedSize(300, 190);
    auto* label = new QLabel(QString::fromStdString(form.PortLabel), this);
    label->setObjectName("PortLabel");
    label->setGeometry(12, 12, 110, 18);
    FEdit = new QLineEdit(QString::fromStdString(form.PortEdit.Text), this);
    FEdit->setObjectName("PortEdit");
    FEdit->setGeometry(12, 34, 40, 22);
    FEdit->setMaxLength(form.PortEdit.MaxLength > 0 ? form.PortEdit.MaxLength : 32767);
    // Digits, Backspace and Enter pass; the rest beeps. Escape closes the
    // dialog, as in any other; what a paste brings is cleaned by Edited.
    FilterKeyPress(
        FEdit, [this](char& key) { FForm.PortEditKeyPress(key, FFm.Platform); },
        kPassEscape | kOtherTextAsQuestionMark);
    connect(FEdit, &QLineEdit::textEdited, this, [this](const QString& text) { Edited(text); });
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("BitBtn1");
    ok->setGeometry(12, 120, 75, 25);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { OkClicked(); });
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("BitBtn2");
    cancel->setGeometry(12, 152, 75, 25);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, [this] {
      FForm.BitBtn2Click();
      reject();
    });
    auto* map = new QLabel(PortMapText(fm.Serial1), this);
    map->setObjectName("PortMap");
    map->setGeometry(130, 12, 160, 166);
    map->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    map->setTextInteractionFlags(Qt::TextSelectableByMouse);
    FForm.FormActivate();
    if (FForm.PortEditFocused) FEdit->setFocus();
  }

 private:
  void Edited(const QString& text) {
    QString digits;
    for (QChar c : text)
      if (c.isDigit() && c.unicode() < 128) digits += c;
    if (digits != text) FEdit->setText(digits);
    FForm.PortEdit.Text = digits.toStdString();
  }

  void OkClicked() {
    FForm.PortEdit.Text = FEdit->text().toStdString();
    FForm.BitBtn1Click(FFm.View);
    if (FForm.ModalResult == mrOk) accept();
  }

  TProjFm& FFm;
  TPortFm& FForm;
  QLineEdit* FEdit = nullptr;
};

}  // namespace

TModalResult ShowPortDialog(QWidget* parent, TProjFm& fm, TPortFm& form) {
  form.ModalResult = mrNone;
  PortDialog dialog(parent, fm, form);
  const bool ok = dialog.exec() == QDialog::Accepted;
  form.ModalResult = ok ? mrOk : mrCancel;
  return form.ModalResult;
}
