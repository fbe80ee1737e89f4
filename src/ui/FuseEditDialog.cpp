// "FUSE Edit": draws the core dialog's 34 slots and ID field. Every change is
// written straight back to the core form, which stays the store of the
// settings whichever way the dialog closes.
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>

#include "app/HelpSections.h"
#include "app/TProjFm.h"
#include "config/FuseModel.h"
#include "config/TFuseEditFM.h"
#include "ui/Dialogs.h"
#include "ui/KeyPressFilter.h"
#include "ui/WheelGuard.h"

namespace {

constexpr int ClientWidth = 602, ClientHeight = 453;
// The 34 slots fill 17 rows: the last starts at 8 + 16 * 23 = 376 and ends at 397, clear of the ID
// row at 419 and below.
constexpr int SlotTop = 8, SlotPitch = 23, SlotHeight = 21;
constexpr int LabelWidth = 144, ListWidth = 130;
// The left list ends at 166 + 130 = 296, two pixels before the right labels; the right list ends
// at 576, inside the 602 of the client width.
constexpr int LeftLabelX = 18, LeftListX = 166, RightLabelX = 298, RightListX = 446;

// The label names the dialog has always had, irregular spelling included.
QString SlotLabelName(int n) {
  if (n <= 30) return QString("CBLabel%1").arg(n);
  if (n == 31) return "BClabel31";
  return QString("CBlabel%1").arg(n);
}

// Load carries the form's state to the widgets, while the list handlers and IdEdited carry the
// user's changes back. Both references are kept, so the controller and the form must outlive the
// dialog.
class FuseEditDialog : public QDialog {
 public:
  FuseEditDialog(QWidget* parent, TProjFm& fm, TFuseEditFM& form) : QDialog(parent), FFm(fm), FForm(form) {
    setWindowTitle(QString::fromStdString(form.Caption));
    setFixedSize(ClientWidth, ClientHeight);
    // Slots are numbered from 1 here and in the object names, but from 0 in the arrays. They must
    // be built before Load, which uses each label and list without a null check.
    for (int n = 1; n <= TFuseEditFM::SlotCount; ++n) BuildSlot(n);

    FIdLabel = new QLabel(this);
    FIdLabel->setTextFormat(Qt::PlainText);
    FIdLabel->setObjectName("IDLabel");
    FIdLabel->setGeometry(LeftLabelX, 421, 20, SlotHeight);
    FIdEdit = new QLineEdit(this);
    FIdEdit->setObjectName("IDedit");
    FIdEdit->setGeometry(42, 420, 90, 23);
    // Shortcuts (copy, paste) pass, and what they bring in is cleaned by IdEdited.
    FilterKeyPress(
        FIdEdit, [this](char& key) { FForm.IDeditKeyPress(key); }, 0, [this] { IdEdited(FIdEdit->text()); });
    // textEdited reports the user's edits only, so the setText calls in Load and IdEdited do not
    // come back through here.
    connect(FIdEdit, &QLineEdit::textEdited, this, [this](const QString& text) { IdEdited(text); });

    const std::array<std::pair<TButton*, const char*>, 4> buttons{{{&form.OKButt, "OKButt"},
                                                                   {&form.CancelButt, "CancelButt"},
                                                                   {&form.DefButt, "DefButt"},
                                                                   {&form.HelpButt, "HelpButt"}}};
    // The row is right-aligned: x starts at 602 - 12 - 300 - 18 = 272, and the last button, at
    // 515, ends 12 short of the edge.
    int x = ClientWidth - 12 - 4 * 75 - 3 * 6;
    for (auto [button, name] : buttons) {
      auto* b = new QPushButton(QString::fromStdString(button->Caption), this);
      b->setObjectName(name);
      b->setGeometry(x, 419, 75, 25);
      x += 81;
      if (button == &form.OKButt) {
        b->setDefault(true);
        connect(b, &QPushButton::clicked, this, &QDialog::accept);
      } else if (button == &form.CancelButt) {
        connect(b, &QPushButton::clicked, this, &QDialog::reject);
      } else if (button == &form.DefButt) {
        connect(b, &QPushButton::clicked, this, [this] {
          FForm.DefButtClick();
          // The widgets do not watch the form, so they have to be filled again after the form's
          // handler has changed it.
          Load();
        });
      } else {
        // Dialog buttons are auto-default, so a focused Help would otherwise take the Enter key.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this] { FFm.HelpButtClick(HelpSection::FuseEditor); });
      }
    }
    Load();
  }

 private:
  void BuildSlot(int n) {
    // Odd slots go left and even ones right, two to a row: slots 1 and 2 get row 0, slot 34 gets
    // (34 - 1) / 2 = 16.
    bool left = n % 2 == 1;
    int y = SlotTop + (n - 1) / 2 * SlotPitch;
    auto* label = new QLabel(this);
    label->setObjectName(SlotLabelName(n));
    label->setGeometry(left ? LeftLabelX : RightLabelX, y, LabelWidth, SlotHeight);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setTextFormat(Qt::PlainText);  // labels come from the chip list, never markup
    auto* list = new QComboBox(this);
    list->setObjectName(QString("CB%1").arg(n));
    list->setGeometry(left ? LeftListX : RightListX, y, ListWidth, SlotHeight);
    IgnoreWheel(list);
    // This signal also fires when code changes the list, hence the FLoading test.
    connect(list, &QComboBox::currentIndexChanged, this, [this, n](int index) {
      if (!FLoading) FForm.Slots[n - 1].List.ItemIndex = index;
    });
    FLabels[n - 1] = label;
    FLists[n - 1] = list;
  }

  // Show the core form's state.
  void Load() {
    // Clearing and refilling a list changes its current index. Without the flag, the handler from
    // BuildSlot would write those passing values into List.ItemIndex before it is read below.
    FLoading = true;
    for (int i = 0; i < TFuseEditFM::SlotCount; ++i) {
      const TFuseSlot& slot = FForm.Slots[i];
      FLabels[i]->setText(QString::fromStdString(slot.Label.Caption));
      FLabels[i]->setVisible(slot.Label.Visible);
      QComboBox* list = FLists[i];
      list->clear();
      // The names only: the values are the model's business.
      for (const std::string& item : slot.List.Items) list->addItem(QString::fromStdString(FuseItemName(item)));
      list->setCurrentIndex(slot.List.ItemIndex);
      list->setVisible(slot.List.Visible);
    }
    FIdLabel->setText(QString::fromStdString(FForm.IDLabel.Caption));
    FIdLabel->setVisible(FForm.IDLabel.Visible);
    // A limit of 0 or less means no limit, which is QLineEdit's own default of 32767. It is set
    // before the text, because setText cuts to the limit in force.
    FIdEdit->setMaxLength(FForm.IDedit.MaxLength > 0 ? FForm.IDedit.MaxLength : 32767);
    FIdEdit->setText(QString::fromStdString(FForm.IDedit.Text));
    FIdEdit->setVisible(FForm.IDedit.Visible);
    FLoading = false;
  }

  // Keep the ID upper-case hex digits however the text came in.
  void IdEdited(const QString& text) {
    std::string clean;
    for (QChar c : text) {
      // A character outside ASCII becomes 0, so it is dropped below unless the handler puts
      // something in its place.
      char key = c.unicode() < 128 ? static_cast<char>(c.unicode()) : 0;
      FForm.IDeditKeyPress(key);
      // Backspace and carriage return are editing keys, not text, so they stay out of the ID even
      // when the handler lets them through.
      if (key != 0 && key != '\b' && key != '\r') clean += key;
    }
    // The field is rewritten only when cleaning changed something, since setText moves the cursor
    // to the end and clears the undo history. The old position is put back, capped to the new
    // length: 5 becomes 3 when three characters remain.
    if (QString::fromStdString(clean) != text) {
      int cursor = FIdEdit->cursorPosition();
      FIdEdit->setText(QString::fromStdString(clean));
      FIdEdit->setCursorPosition(std::min<int>(cursor, static_cast<int>(clean.size())));
    }
    FForm.IDedit.Text = clean;
  }

  TProjFm& FFm;
  TFuseEditFM& FForm;
  std::array<QLabel*, TFuseEditFM::SlotCount> FLabels{};
  std::array<QComboBox*, TFuseEditFM::SlotCount> FLists{};
  QLabel* FIdLabel = nullptr;
  QLineEdit* FIdEdit = nullptr;
  bool FLoading = false;
};

}  // namespace

// Runs modally and returns only how the dialog was closed. Cancel restores nothing here: the form
// still holds the edits.
TModalResult ShowFuseEditDialog(QWidget* parent, TProjFm& fm, TFuseEditFM& form) {
  FuseEditDialog dialog(parent, fm, form);
  return dialog.exec() == QDialog::Accepted ? mrOk : mrCancel;
}
