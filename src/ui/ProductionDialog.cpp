// "Production": the serial number and the log of automatic programming, and
// the line's database that several stations share.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/TProductionFm.h"
#include "ui/Dialogs.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

class ProductionDialog : public QDialog {
 public:
  ProductionDialog(QWidget* parent, TProductionFm& form) : QDialog(parent), FForm(form) {
    setWindowTitle(Q(form.Caption));
    auto* layout = new QVBoxLayout(this);
    FSerial = AddCheck(layout, form.SerialCheck, "SerialCheck");
    auto* serial = new QFormLayout;
    FSeries = AddEdit(serial, "Start[:step]", form.SeriesEdit, "SeriesEdit");
    FAddress = AddEdit(serial, "Address", form.AddressEdit, "AddressEdit");
    FFormCombo = new QComboBox(this);
    FFormCombo->setObjectName("FormCombo");
    for (const std::string& item : form.FormCombo.Items) FFormCombo->addItem(Q(item));
    FFormCombo->setCurrentIndex(form.FormCombo.ItemIndex);
    serial->addRow("Form", FFormCombo);
    FWidth = AddEdit(serial, "Bytes", form.WidthEdit, "WidthEdit");
    FWidth->setPlaceholderText("as the start needs");
    layout->addLayout(serial);
    FOverwrite = AddCheck(layout, form.OverwriteCheck, "OverwriteCheck");
    FBurnFailed = AddCheck(layout, form.BurnFailedCheck, "BurnFailedCheck");
    FLog = AddCheck(layout, form.LogCheck, "LogCheck");
    auto* logRow = new QHBoxLayout;
    FLogFile = new QLineEdit(Q(form.LogEdit.Text), this);
    FLogFile->setObjectName("LogEdit");
    auto* browse = new QPushButton("...", this);
    browse->setObjectName("BrowseButt");
    connect(browse, &QPushButton::clicked, this, [this] {
      // Where the log is, else home; a name typed bare gets the log's extension.
      const QString start = FLogFile->text().isEmpty() ? QDir::homePath() : FLogFile->text();
      QString name = QFileDialog::getSaveFileName(this, "Log file", start, "CSV files (*.csv)", nullptr,
                                                  QFileDialog::DontConfirmOverwrite);
      if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty()) name += ".csv";
      if (!name.isEmpty()) FLogFile->setText(name);
    });
    logRow->addWidget(FLogFile, 1);
    logRow->addWidget(browse);
    layout->addLayout(logRow);
    // The line's database: no password here, libpq reads ~/.pgpass.
    auto* db = new QFormLayout;
    FDb = AddEdit(db, "Line database", form.DbEdit, "DbEdit");
    FDb->setPlaceholderText("postgresql://user@host/database");
    FDb->setToolTip(
        "Every chip is logged there, and the serial numbers come from its series.\n"
        "The password goes in ~/.pgpass, never here.");
    FDbSeries = AddEdit(db, "Series name", form.DbSeriesEdit, "DbSeriesEdit");
    FStation = AddEdit(db, "Station", form.StationEdit, "StationEdit");
    FStation->setPlaceholderText("host name and port");
    layout->addLayout(db);
    FError = new QLabel(this);
    FError->setObjectName("ErrorLabel");
    FError->setStyleSheet("color: #b00000");
    FError->setWordWrap(true);
    // The reason quotes what was typed: shown as it stands, never as markup.
    FError->setTextFormat(Qt::PlainText);
    layout->addWidget(FError);
    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(Q(form.OKButt.Caption), QDialogButtonBox::AcceptRole);
    ok->setObjectName("OKButt");
    auto* cancel = buttons->addButton(Q(form.CancelButt.Caption), QDialogButtonBox::RejectRole);
    cancel->setObjectName("CancelButt");
    connect(ok, &QPushButton::clicked, this, [this] { Ok(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    layout->addWidget(buttons);
    setMinimumWidth(380);
  }

 private:
  QCheckBox* AddCheck(QVBoxLayout* layout, const TCheckBox& check, const char* name) {
    auto* box = new QCheckBox(Q(check.Caption), this);
    box->setObjectName(name);
    box->setChecked(check.Checked);
    layout->addWidget(box);
    return box;
  }
  QLineEdit* AddEdit(QFormLayout* layout, const char* label, const TEdit& edit, const char* name) {
    auto* line = new QLineEdit(Q(edit.Text), this);
    line->setObjectName(name);
    layout->addRow(label, line);
    return line;
  }

  // The core dialog checks the fields; the dialog stays open with its reason.
  void Ok() {
    FForm.SerialCheck.Checked = FSerial->isChecked();
    FForm.SeriesEdit.Text = FSeries->text().toStdString();
    FForm.AddressEdit.Text = FAddress->text().toStdString();
    FForm.FormCombo.ItemIndex = FFormCombo->currentIndex();
    FForm.WidthEdit.Text = FWidth->text().toStdString();
    FForm.OverwriteCheck.Checked = FOverwrite->isChecked();
    FForm.BurnFailedCheck.Checked = FBurnFailed->isChecked();
    FForm.LogCheck.Checked = FLog->isChecked();
    FForm.LogEdit.Text = FLogFile->text().toStdString();
    FForm.DbEdit.Text = FDb->text().toStdString();
    FForm.DbSeriesEdit.Text = FDbSeries->text().toStdString();
    FForm.StationEdit.Text = FStation->text().toStdString();
    FForm.OKButtClick();
    if (FForm.ModalResult == mrOk)
      accept();
    else
      FError->setText(Q(FForm.Error));
  }

  TProductionFm& FForm;
  QCheckBox *FSerial, *FOverwrite, *FBurnFailed, *FLog;
  QLineEdit *FSeries, *FAddress, *FWidth, *FLogFile, *FDb, *FDbSeries, *FStation;
  QComboBox* FFormCombo;
  QLabel* FError;
};

}  // namespace

TModalResult ShowProductionDialog(QWidget* parent, TProductionFm& form) {
  form.ModalResult = mrNone;
  ProductionDialog dialog(parent, form);
  form.ModalResult = dialog.exec() == QDialog::Accepted ? mrOk : mrCancel;
  return form.ModalResult;
}
