/*
 * Shows a small window that stays on top, with program and verify buttons, a status line and a
 * progress bar. Its state lives in the core's FlyForm: Sync copies that into the widgets, and
 * nothing is copied back. Clicks and closing go the other way, as calls on the core form made
 * through the main window's Run. A change in FlyForm therefore shows only after the next Sync.
 */
#include "ui/FlyWindow.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "app/TProjFm.h"
#include "ui/MainWindow.h"

// The window has no Qt parent, so no parent deletes it. It keeps references to the core form and
// the main window, and both must outlive it.
FlyWindow::FlyWindow(TProjFm& fm, MainWindow& main)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint), FFm(fm), FMain(main) {
  setFixedSize(160, 38);
  FProg = new QPushButton(QString::fromStdString(fm.FlyForm.ProgButt.Caption), this);
  FProg->setObjectName("ProgButt");
  FProg->setGeometry(2, 2, 76, 20);
  FProg->setToolTip(QString::fromStdString(fm.FlyForm.ProgButt.Hint));
  FVerf = new QPushButton(QString::fromStdString(fm.FlyForm.VerfButt.Caption), this);
  FVerf->setObjectName("VerfButt");
  FVerf->setGeometry(82, 2, 76, 20);
  FVerf->setToolTip(QString::fromStdString(fm.FlyForm.VerfButt.Hint));
  FStatus = new QLabel(this);
  FStatus->setObjectName("StatusLabel");
  FStatus->setGeometry(0, 23, 160, 11);
  FStatus->setAlignment(Qt::AlignCenter);
  QFont small = FStatus->font();
  small.setPixelSize(9);
  FStatus->setFont(small);
  // Where the buttons are while automatic programming hides them.
  FCount = new QLabel(this);
  FCount->setObjectName("CountLabel");
  FCount->setGeometry(0, 4, 160, 16);
  FCount->setAlignment(Qt::AlignCenter);
  // The bar fills the last 4 of the window's 38 pixels, right below the status line, which ends at
  // 23 + 11 = 34.
  FProgress = new QProgressBar(this);
  FProgress->setGeometry(0, 34, 160, 4);
  FProgress->setTextVisible(false);
  connect(FProg, &QPushButton::clicked, this, [this] { FMain.Run([this] { FFm.FlyProgButtClick(); }); });
  connect(FVerf, &QPushButton::clicked, this, [this] { FMain.Run([this] { FFm.FlyVerfButtClick(); }); });
}

void FlyWindow::Sync() {
  const TFlyForm& f = FFm.FlyForm;
  setWindowTitle(QString::fromStdString(f.Caption));
  FProg->setEnabled(f.ProgButt.Enabled);
  FProg->setVisible(f.ProgButt.Visible);
  FVerf->setEnabled(f.VerfButt.Enabled);
  FVerf->setVisible(f.VerfButt.Visible);
  FStatus->setText(QString::fromStdString(f.StatusLabel.Caption));
  FStatus->setVisible(f.StatusLabel.Visible);
  FCount->setText(QString::fromStdString(f.CountLabel.Caption));
  // The count lies over the buttons' place, so it is shown only while it has text.
  FCount->setVisible(!f.CountLabel.Caption.empty());
  // The range goes first because QProgressBar ignores a value outside its range: position 300 of
  // 500 would be lost while the old maximum was still 100.
  FProgress->setRange(f.ProgressBar1.Min, f.ProgressBar1.Max);
  FProgress->setValue(f.ProgressBar1.Position);
}

void FlyWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  // If the form is already marked as not visible, the window just closes and the core's close
  // handler is not run.
  if (FFm.FlyForm.Visible) FMain.Run([this] { FFm.FlyFormClose(); });
}

// Esc cancels a running operation, as in the main window; otherwise it takes
// the user back to the main window, as the close button does.
void FlyWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    if (FFm.OperationRunning())
      FMain.CancelOperation();
    else
      close();
    return;
  }
  QWidget::keyPressEvent(event);
}
