#include "ui/QtView.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

#include "app/TProjFm.h"
#include "ui/Dialogs.h"
#include "ui/MainWindow.h"

QString DisplayText(const std::string& text) {
  QString s = QString::fromStdString(text);
  s.replace("\r\n", "\n");
  s.replace('\r', '\n');
  return s;
}

QString QtFilter(const std::string& filter) {
  QStringList parts = QString::fromStdString(filter).split('|');
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    patterns.replace("*.*", "*");
    QString name = parts[i];
    if (!name.contains('(')) name += " (" + patterns + ")";
    out << name;
  }
  return out.join(";;");
}

namespace {

// What a title bar takes beside the title: icon, buttons and margins.
constexpr int kTitleButtonsRoom = 160;

// The answer that starts nothing: No, or Cancel where the question has one.
TModalResult Refusal(TMsgDlgButtons buttons) {
  return buttons == mbYesNoCancel ? mrCancel : buttons == mbYesNo ? mrNo : mrOk;
}

// Counts a question as open for as long as its nested event loop runs.
class OpenQuestion {
 public:
  explicit OpenQuestion(int& count) : FCount(count) { ++FCount; }
  ~OpenQuestion() { --FCount; }
  OpenQuestion(const OpenQuestion&) = delete;
  OpenQuestion& operator=(const OpenQuestion&) = delete;

 private:
  int& FCount;
};

}  // namespace

TModalResult QtView::Ask(TQuestion question, const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) {
  FDefaultNo = question == TQuestion::EraseChip || question == TQuestion::NotBlank;
  const TModalResult answer = MessageDlg(text, type, buttons, std::string());
  FDefaultNo = false;
  return answer;
}

TModalResult QtView::MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                                const std::string& detail) {
  // Only the question asked now: one that comes up while it is open is not it.
  const bool defaultNo = FDefaultNo;
  FDefaultNo = false;
  if (FRefusing) return Refusal(buttons);
  QMessageBox box(FWindow && FWindow->isVisible() ? FWindow : nullptr);
  box.setWindowTitle(type == mtError ? "Error" : type == mtConfirmation ? "Confirm" : "Information");
  box.setIcon(type == mtError          ? QMessageBox::Critical
              : type == mtConfirmation ? QMessageBox::Question
                                       : QMessageBox::Information);
  box.setText(DisplayText(text));
  if (!detail.empty()) box.setInformativeText(QString::fromStdString(detail));
  // File names and quoted lines of files are shown as they are, never as
  // markup; the box does not pass its format on to the informative text.
  box.setTextFormat(Qt::PlainText);
  for (QLabel* label : box.findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
  switch (buttons) {
    case mbOK:
      box.setStandardButtons(QMessageBox::Ok);
      break;
    case mbYesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      break;
    case mbYesNoCancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
  }
  // Enter must not say Yes to a question whose Yes destroys what a chip
  // holds, nor stop what a Cancel beside it would stop.
  if (buttons != mbOK && defaultNo) box.setDefaultButton(QMessageBox::No);
  // Wide enough that a window manager shows the title whole.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    const int titleRoom = box.fontMetrics().horizontalAdvance(box.windowTitle()) + kTitleButtonsRoom;
    grid->addItem(new QSpacerItem(titleRoom, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
  }
  if (FWindow) FWindow->Sync();
  const OpenQuestion open(FOpenQuestions);
  const int answer = box.exec();
  if (FRefusing) return Refusal(buttons);
  switch (answer) {
    case QMessageBox::Yes:
      return mrYes;
    case QMessageBox::No:
      return mrNo;
    case QMessageBox::Cancel:
      return mrCancel;
    default:
      return mrOk;
  }
}

TModalResult QtView::ShowModal(TForm& form) {
  if (FRefusing) return mrCancel;
  if (FWindow) FWindow->Sync();
  const OpenQuestion open(FOpenQuestions);
  const TModalResult result = ShowDialog(form);
  return FRefusing ? mrCancel : result;
}

TModalResult QtView::ShowDialog(TForm& form) {
  QWidget* parent = FWindow;
  TProjFm& fm = *FFm;
  if (auto* f = dynamic_cast<TPortFm*>(&form)) return ShowPortDialog(parent, fm, *f);
  if (auto* f = dynamic_cast<TEraseFm*>(&form)) return ShowEraseDialog(parent, fm, *f);
  if (auto* f = dynamic_cast<TFuseEditFM*>(&form)) return ShowFuseEditDialog(parent, fm, *f);
  if (auto* f = dynamic_cast<TOscCalFm*>(&form)) return ShowOscCalDialog(parent, fm, *f);
  if (auto* f = dynamic_cast<TEditFm*>(&form)) return ShowChipEditorDialog(parent, fm, *f);
  if (auto* f = dynamic_cast<TEditCodeFm*>(&form)) return ShowCodeEditDialog(parent, fm, *f);
  if (auto* f = dynamic_cast<TFuseValFm*>(&form)) return ShowFuseValueDialog(parent, fm, *f);
  if (auto* f = dynamic_cast<TDebugFm*>(&form)) return ShowDebugDialog(parent, fm, *f);
  if (auto* f = dynamic_cast<TProductionFm*>(&form)) return ShowProductionDialog(parent, *f);
  return mrCancel;
}

void QtView::ShowForm(TForm& form) {
  if (FWindow && &form == &FFm->FlyForm) FWindow->ShowFlyWindow(true);
}

void QtView::HideForm(TForm& form) {
  if (FWindow && &form == &FFm->FlyForm) FWindow->ShowFlyWindow(false);
}

bool QtView::OpenFileDialog(TFileDialog& dialog) {
  if (FRefusing) return false;
  const OpenQuestion open(FOpenQuestions);
  QFileDialog box(FWindow, QString::fromStdString(dialog.Title), QString::fromStdString(dialog.InitialDir),
                  QtFilter(dialog.Filter));
  box.setAcceptMode(QFileDialog::AcceptOpen);
  box.setFileMode(dialog.AllowMultiSelect ? QFileDialog::ExistingFiles
                  : dialog.FileMustExist  ? QFileDialog::ExistingFile
                                          : QFileDialog::AnyFile);
  if (!dialog.DefaultExt.empty()) box.setDefaultSuffix(QString::fromStdString(dialog.DefaultExt));
  if (!dialog.FileName.empty() && dialog.FileName.find('*') == std::string::npos)
    box.selectFile(QString::fromStdString(dialog.FileName));
  if (box.exec() != QDialog::Accepted || FRefusing || box.selectedFiles().isEmpty()) return false;
  dialog.Files.clear();
  for (const QString& f : box.selectedFiles()) dialog.Files.push_back(f.toStdString());
  dialog.FileName = dialog.Files.front();
  return true;
}

bool QtView::SaveFileDialog(TFileDialog& dialog) {
  if (FRefusing) return false;
  const OpenQuestion open(FOpenQuestions);
  QFileDialog box(FWindow, QString::fromStdString(dialog.Title), QString::fromStdString(dialog.InitialDir),
                  QtFilter(dialog.Filter));
  box.setAcceptMode(QFileDialog::AcceptSave);
  box.setFileMode(QFileDialog::AnyFile);
  box.setOption(QFileDialog::DontConfirmOverwrite, !dialog.OverwritePrompt);
  if (!dialog.DefaultExt.empty()) box.setDefaultSuffix(QString::fromStdString(dialog.DefaultExt));
  if (!dialog.FileName.empty()) box.selectFile(QString::fromStdString(dialog.FileName));
  if (box.exec() != QDialog::Accepted || FRefusing || box.selectedFiles().isEmpty()) return false;
  dialog.FileName = box.selectedFiles().front().toStdString();
  dialog.Files = {dialog.FileName};
  dialog.FilterIndex = QtFilter(dialog.Filter).split(";;").indexOf(box.selectedNameFilter()) + 1;
  return true;
}

bool QtView::RefuseQuestions() {
  FRefusing = true;
  bool open = FOpenQuestions > 0;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(widget);
    if (!dialog || !dialog->isVisible() || !dialog->isModal()) continue;
    // Not reject(): a dialog may ask there whether to keep its edits.
    dialog->done(QDialog::Rejected);
    open = true;
  }
  return open;
}

void QtView::Repaint() {
  if (!FWindow) return;
  FWindow->Sync();
  // Paint at once without running other events: the caller is inside a
  // blocking step and must not be re-entered.
  FWindow->repaint();
}

void QtView::SetMainWindowState(TWindowState state) {
  if (!FWindow) return;
  if (state == wsMinimized)
    FWindow->showMinimized();
  else
    FWindow->showNormal();
}

void QtView::SetMainWindowVisible(bool visible) {
  if (FWindow) FWindow->setVisible(visible);
}

void QtView::CloseMainWindow() {
  // The controller has already accepted the close; end once this event is done.
  // The main window may be hidden behind the fly window, so quit explicitly.
  if (FWindow)
    QTimer::singleShot(0, FWindow, [w = FWindow] {
      w->close();
      QCoreApplication::quit();
    });
}
