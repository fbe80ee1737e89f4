#include "ui/QtPlatform.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTime>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <thread>

#include "base/TTimer.h"

QtPlatform::QtPlatform() = default;

QtPlatform::~QtPlatform() {
  for (auto& [timer, qtimer] : FTimers) timer->OnChanged = nullptr;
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

void QtPlatform::Delay(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // In short slices, so a signal to end the program need not wait a whole
  // reset pulse before it is seen.
  constexpr std::chrono::milliseconds kSlice{10};
  while (!(CutWaits && CutWaits())) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    std::this_thread::sleep_for(std::min(left, kSlice));
  }
}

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
  ++FNestedEvents;
  FQueue.RunPending();
  QCoreApplication::processEvents();
  --FNestedEvents;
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

void QtPlatform::ShowHelp(const std::string& section) {
  if (ManualPath.empty()) {
    QMessageBox::warning(QApplication::activeWindow(), QApplication::applicationName(),
                         "The manual is not installed: it belongs in share/doc/quenzil/manual/ of the "
                         "folder the program was installed to.");
    return;
  }
  QUrl url = QUrl::fromLocalFile(QString::fromStdString(ManualPath));
  if (!section.empty()) url.setFragment(QString::fromStdString(section));
  if (!QDesktopServices::openUrl(url))
    QMessageBox::warning(QApplication::activeWindow(), QApplication::applicationName(),
                         "No web browser could open the manual:\n" + url.toString());
}

// The manual opens in the browser, which the user closes.
void QtPlatform::CloseHelp() {}

void QtPlatform::Beep() { QApplication::beep(); }
