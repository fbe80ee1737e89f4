// "OSCAL": the calibration byte and the bandgap bits, with Read from the chip.
// While a Read runs the panel is disabled and the fields follow what the
// operation puts into the core dialog.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "app/HelpSections.h"
#include "app/TProjFm.h"
#include "config/TOscCalFm.h"
#include "ui/Dialogs.h"
#include "ui/KeyPressFilter.h"

namespace {

class OscCalDialog : public QDialog {
 public:
  OscCalDialog(QWidget* parent, TProjFm& fm, TOscCalFm& form) : QDialog(parent), FFm(fm), FForm(form) {
    setWindowTitle(QString::fromStdString(form.Caption));
    setFixedSize(230, 150);
    FPanel = new QWidget(this);
    FPanel->setObjectName("Panel1");
    FPanel->setGeometry(0, 0, 230, 112);
    auto* label = new QLabel(QString::fromStdString(form.Label1.Caption), FPanel);
    label->setObjectName("Label1");
    label->setGeometry(12, 12, 80, 20);
    FRetlw = new QLabel(FPanel);
    FRetlw->setObjectName("RetlwLab");
    FRetlw->setGeometry(100, 12, 22, 20);
    FRetlw->setStyleSheet("color: red; font-weight: bold;");
    FOsc = AddEdit("OscEdit", 124, 12);
    FBandGapLabel = new QLabel(QString::fromStdString(form.BandGapLabel.Caption), FPanel);
    FBandGapLabel->setObjectName("BandGapLabel");
    FBandGapLabel->setGeometry(12, 44, 80, 20);
    FBandGap = AddEdit("BGedit", 124, 44);
    auto* ok = AddButton(form.OKbutt, "OKbutt", FPanel, 12);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] {
      FForm.OKbuttClick(FFm.View);
      if (FForm.ModalResult == mrOk) accept();
      if (FForm.ModalResult == mrCancel) reject();
    });
    connect(AddButton(form.CanButt, "CanButt", FPanel, 82), &QPushButton::clicked, this, &QDialog::reject);
    auto* read = AddButton(form.ReadButt, "ReadButt", FPanel, 152);
    read->setToolTip(QString::fromStdString(form.ReadButt.Hint));
    connect(read, &QPushButton::clicked, this, [this] {
      FFm.OscCalReadButtClick();
      Load();
    });
    auto* help = AddButton(form.BitBtn1, "BitBtn1", this, 152);
    help->move(152, 118);
    connect(help, &QPushButton::clicked, this,
            [this] { FFm.HelpButtClick(HelpSectionOfContext(TOscCalFm::HelpContext)); });
    FForm.FormActivate();
    Load();
    // The operation started by Read fills the core fields as replies arrive.
    auto* follow = new QTimer(this);
    connect(follow, &QTimer::timeout, this, [this] { Load(); });
    follow->start(50);
  }

  void reject() override {
    if (FForm.Panel1Enabled) QDialog::reject();  // not while a Read runs
  }

 private:
  QLineEdit* AddEdit(const char* name, int x, int y) {
    auto* edit = new QLineEdit(FPanel);
    edit->setObjectName(name);
    edit->setGeometry(x, y, 30, 22);
    edit->setMaxLength(2);
    // Editing keys without text and shortcuts pass; what a paste brings is
    // cleaned by Edited.
    FilterKeyPress(
        edit, [this, edit](char& key) { key = Filter(edit, key); }, kOtherTextAsQuestionMark);
    connect(edit, &QLineEdit::textChanged, this, [this, edit](const QString& text) { Edited(edit, text); });
    return edit;
  }

  QPushButton* AddButton(const TButton& button, const char* name, QWidget* on, int x) {
    auto* b = new QPushButton(QString::fromStdString(button.Caption), on);
    b->setObjectName(name);
    b->setGeometry(x, 80, 64, 25);
    b->setAutoDefault(false);
    return b;
  }

  char Filter(QLineEdit* edit, char key) {
    if (edit == FOsc)
      FForm.OscEditKeyPress(key);
    else
      FForm.BGeditKeyPress(key);
    return key;
  }

  void Edited(QLineEdit* edit, const QString& text) {
    if (FLoading) return;
    std::string clean;
    for (QChar c : text) {
      char key = Filter(edit, c.unicode() < 128 ? static_cast<char>(c.unicode()) : '?');
      if (key != 0 && key != '\b' && key != '\r') clean += key;
    }
    if (QString::fromStdString(clean) != text) {
      edit->setText(QString::fromStdString(clean));
      return;
    }
    (edit == FOsc ? FForm.OscEdit : FForm.BGedit).Text = clean;
  }

  // Show the core dialog's state.
  void Load() {
    FLoading = true;
    FPanel->setEnabled(FForm.Panel1Enabled);
    FRetlw->setText(QString::fromStdString(FForm.RetlwLab.Caption));
    for (auto [edit, field] : {std::pair{FOsc, &FForm.OscEdit}, std::pair{FBandGap, &FForm.BGedit}}) {
      const QString text = QString::fromStdString(field->Text);
      if (edit->text() != text) edit->setText(text);
      edit->setVisible(field->Visible);
    }
    FBandGapLabel->setVisible(FForm.BandGapLabel.Visible);
    FLoading = false;
  }

  TProjFm& FFm;
  TOscCalFm& FForm;
  QWidget* FPanel = nullptr;
  QLabel* FRetlw = nullptr;
  QLabel* FBandGapLabel = nullptr;
  QLineEdit* FOsc = nullptr;
  QLineEdit* FBandGap = nullptr;
  bool FLoading = false;
};

}  // namespace

TModalResult ShowOscCalDialog(QWidget* parent, TProjFm& fm, TOscCalFm& form) {
  form.ModalResult = mrNone;
  OscCalDialog dialog(parent, fm, form);
  const bool ok = dialog.exec() == QDialog::Accepted;
  form.ModalResult = ok ? mrOk : mrCancel;
  return form.ModalResult;
}
