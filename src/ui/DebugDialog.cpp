// "DEBUG Vector": the address, up to four hex digits, that the 18F debug
// vector jumps to.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <functional>

#include "app/HelpSections.h"
#include "app/TDebugFm.h"
#include "app/TProjFm.h"
#include "ui/Dialogs.h"
#include "ui/KeyPressFilter.h"

namespace {

// The edit field holds the address while the dialog is open, and the core form judges each
// character through DbEditKeyPress. Typed keys meet that filter before they reach the field;
// done() hands the text back.
class DebugDialog : public QDialog {
 public:
  DebugDialog(QWidget* parent, TProjFm& fm, TDebugFm& form) : QDialog(parent), FFm(fm), FForm(form) {
    setWindowTitle(QString::fromStdString(form.Caption));
    setFixedSize(250, 96);
    auto* label = new QLabel(QString::fromStdString(form.Label1.Caption), this);
    label->setObjectName("Label1");
    label->setGeometry(16, 16, 56, 22);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FEdit = new QLineEdit(QString::fromStdString(form.DbEdit.Text), this);
    FEdit->setObjectName("DbEdit");
    FEdit->setGeometry(76, 16, 64, 22);
    FEdit->setMaxLength(form.DbEdit.MaxLength);
    // Editing keys and shortcuts pass; what a paste brings is cleaned by Edited.
    FilterKeyPress(FEdit, [this](char& key) { FForm.DbEditKeyPress(key); });
    // textEdited reports only the user's changes, not setText, so the correction made in Edited
    // does not call Edited again.
    connect(FEdit, &QLineEdit::textEdited, this, [this](const QString& text) { Edited(text); });
    AddButton(form.OKButt, "OKButt", 8, [this] { accept(); })->setDefault(true);
    AddButton(form.CancelButt, "CancelButt", 88, [this] { reject(); });
    AddButton(form.HelpButt, "HelpButt", 168, [this] { FFm.HelpButtClick(HelpSection::DebugVector); });
    FEdit->setFocus();
    FEdit->selectAll();
  }

  // Whatever closes the dialog, the core form gets the address as it stands.
  void done(int result) override {
    // accept() and reject() both end in done(), so the text is copied on Cancel too. The caller
    // has to look at the modal result before using it.
    FForm.DbEdit.Text = FEdit->text().toStdString();
    QDialog::done(result);
  }

 private:
  QPushButton* AddButton(const TButton& button, const char* name, int x, const std::function<void()>& click) {
    auto* b = new QPushButton(QString::fromStdString(button.Caption), this);
    b->setObjectName(name);
    b->setGeometry(x, 60, 74, 25);
    // Without this a button with the focus would take Enter for itself; OK, set as default after
    // its creation, keeps it.
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, click);
    return b;
  }

  // Keep upper-case hex digits however the text came in.
  void Edited(const QString& text) {
    QString clean;
    for (QChar c : text) {
      // A character outside ASCII becomes 0, which is dropped below. The form gets the key by
      // reference and can replace it or set it to 0 to refuse it.
      char key = c.unicode() < 128 ? static_cast<char>(c.unicode()) : 0;
      FForm.DbEditKeyPress(key);
      // Backspace and Enter may pass the form's filter as editing keys, but they are not text for
      // the field.
      if (key != 0 && key != '\b' && key != '\r') clean += QChar(key);
    }
    // Text that is already clean is left alone, since setText moves the cursor to the end. After a
    // rewrite the cursor is put back, but no further than the new end: at 4 in a text cut to two
    // characters, it goes to 2.
    if (clean != text) {
      const int cursor = FEdit->cursorPosition();
      FEdit->setText(clean);
      FEdit->setCursorPosition(std::min<int>(cursor, static_cast<int>(clean.size())));
    }
  }

  TProjFm& FFm;
  TDebugFm& FForm;
  QLineEdit* FEdit = nullptr;
};

}  // namespace

TModalResult ShowDebugDialog(QWidget* parent, TProjFm& fm, TDebugFm& form) {
  DebugDialog dialog(parent, fm, form);
  // Only OK gives mrOk; Escape and the window's close button count as Cancel.
  form.ModalResult = dialog.exec() == QDialog::Accepted ? mrOk : mrCancel;
  return form.ModalResult;
}
