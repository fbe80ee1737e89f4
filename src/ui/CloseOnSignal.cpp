#include "ui/CloseOnSignal.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <csignal>

#include "app/TProjFm.h"

namespace {

// The handler may only write to a pipe; the event loop reads it.
int gSignalPipe[2] = {-1, -1};

void OnSignal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] ssize_t n = write(gSignalPipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

void CloseOnSignal::CatchSignals() {
  if (gSignalPipe[0] >= 0 || pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

CloseOnSignal::CloseOnSignal(QWidget& window, TProjFm& fm)
    : QObject(&window),
      FWindow(window),
      FFm(fm),
      FNotifier(new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, this)),
      FRetry(new QTimer(this)) {
  FRetry->setInterval(100);
  connect(FRetry, &QTimer::timeout, this, &CloseOnSignal::TryClose);
  connect(FNotifier, &QSocketNotifier::activated, this, [this] {
    char bytes[16];
    while (read(gSignalPipe[0], bytes, sizeof bytes) > 0) {
    }
    TryClose();
  });
}

void CloseOnSignal::TryClose() {
  // Closing earlier would write settings the start-up has not read yet, or
  // pull the window from under an open question or a running operation.
  if (FFm.FStartupPending || QApplication::activeModalWidget() || !FFm.Ctl.File1.Enabled) {
    if (!FRetry->isActive()) FRetry->start();
    return;
  }
  FRetry->stop();
  FWindow.close();
}
