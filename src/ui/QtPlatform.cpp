#include "ui/QtPlatform.h"

#include <QApplication>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QTime>
#include <QTimer>

#include "app/TTimer.h"

QtPlatform::QtPlatform() = default;

QtPlatform::~QtPlatform() {
  for (auto& [timer, qtimer] : FTimers) timer->OnChanged = nullptr;
  delete FHelp;
}

void QtPlatform::AttachTimer(TTimer& timer) {
  auto* qtimer = new QTimer(this);
  FTimers[&timer] = qtimer;
  connect(qtimer, &QTimer::timeout, this, [this, &timer] {
    timer.Fire();
    if (AfterEvent) AfterEvent();
  });
  timer.OnChanged = [this](TTimer& t) { Follow(t); };
  Follow(timer);
}

void QtPlatform::DetachTimer(TTimer& timer) {
  auto it = FTimers.find(&timer);
  if (it == FTimers.end()) return;
  timer.OnChanged = nullptr;
  delete it->second;
  FTimers.erase(it);
}

void QtPlatform::Follow(TTimer& timer) {
  QTimer* qtimer = FTimers.at(&timer);
  qtimer->setInterval(timer.Interval());
  if (timer.Enabled())
    qtimer->start();
  else
    qtimer->stop();
}

void QtPlatform::Delay(int ms) { QThread::msleep(static_cast<unsigned long>(ms)); }

bool QtPlatform::Synchronize(const std::function<void()>& fn, const std::atomic<bool>& abandon) {
  return FQueue.RunAndWait(fn, abandon, [this] {
    QMetaObject::invokeMethod(
        this, [this] { RunQueued(); }, Qt::QueuedConnection);
  });
}

void QtPlatform::RunQueued() {
  if (FQueue.RunPending() > 0 && AfterEvent) AfterEvent();
}

void QtPlatform::ProcessMessages() {
  FQueue.RunPending();
  QCoreApplication::processEvents();
}

std::string QtPlatform::LongTimeString() {
  // The locale's long time format shows seconds; the clock leaves out the zone.
  QString format = QLocale::system().timeFormat(QLocale::LongFormat);
  format.remove(QRegularExpression("\\s*\\bt+\\b"));
  return QLocale::system().toString(QTime::currentTime(), format.trimmed()).toStdString();
}

bool QtPlatform::ShellOpen(const std::string& path) {
  // The program is started directly, never through a shell, so nothing in its
  // name is interpreted.
  return QProcess::startDetached(QString::fromStdString(path), {});
}

void QtPlatform::ShowHelp(const std::string&) {
  if (!FHelp) {
    auto* box = new QMessageBox(QMessageBox::Information, "Quenzil Help",
                                "Select a chip, load a HEX file (Ctrl+L) and press Program (F9).\n\n"
                                "Read (F10) copies a chip into the memory view, Verify (F11) compares the chip "
                                "with it, Blank (F12) checks or erases a chip.\n\n"
                                "Fuses edits the configuration words by name. Double click the port label to "
                                "choose the COM port.");
    box->setModal(false);
    FHelp = box;
  }
  FHelp->show();
  FHelp->raise();
}

void QtPlatform::CloseHelp() {
  if (FHelp) FHelp->hide();
}

void QtPlatform::Beep() { QApplication::beep(); }
