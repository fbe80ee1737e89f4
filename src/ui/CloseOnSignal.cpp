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
#include "ui/QtPlatform.h"
#include "ui/QtView.h"

namespace {

// The handler may only write to a pipe and note the signal; the event loop
// reads the pipe.
int gSignalPipe[2] = {-1, -1};
volatile sig_atomic_t gSignal = 0;
bool gLastReset = false;

void OnSignal(int signal) {
  const int saved = errno;
  if (gSignal == 0) gSignal = signal;
  const char byte = 1;
  [[maybe_unused]] ssize_t n = write(gSignalPipe[1], &byte, 1);
  errno = saved;
}

// Fast enough that the ending stays well inside two seconds with a reset
// pulse of one.
constexpr int kRetryMs = 20;

}  // namespace

void CloseOnSignal::CatchSignals() {
  if (gSignalPipe[0] >= 0 || pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

int CloseOnSignal::ExitStatus() { return gSignal == 0 ? 0 : 128 + gSignal; }

bool CloseOnSignal::Hurrying() { return gSignal != 0 && !gLastReset; }

CloseOnSignal::CloseOnSignal(QWidget& window, TProjFm& fm, QtView& view, QtPlatform& platform)
    : QObject(&window),
      FWindow(window),
      FFm(fm),
      FView(view),
      FPlatform(platform),
      FNotifier(new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, this)),
      FRetry(new QTimer(this)) {
  FRetry->setInterval(kRetryMs);
  connect(FRetry, &QTimer::timeout, this, &CloseOnSignal::Stop);
  connect(FNotifier, &QSocketNotifier::activated, this, [this] {
    char bytes[16];
    while (read(gSignalPipe[0], bytes, sizeof bytes) > 0) {
    }
    // What ran when the signal came is ended with a reset even when the
    // answer No to its question ends it first.
    FResetBoard = FResetBoard || FFm.OperationRunning() || FFm.Ctl.AutoProgram.Checked;
    // The ending is ours from now on: neither the end of a command-line run
    // closes the program before the reset, nor a greeting after it starts
    // programming again.
    FFm.FQuitWhenDone = false;
    Stop();
  });
}

void CloseOnSignal::Stop() {
  // Questions go first, answered No: what runs under them (an operation's
  // step, the start-up) must return before the board is reset and the
  // window goes.
  if (FView.RefuseQuestions() || FPlatform.InsideStep()) {
    if (!FRetry->isActive()) FRetry->start();
    return;
  }
  FRetry->stop();
  TProjFm& fm = FFm;
  if (FResetBoard || fm.OperationRunning() || fm.Ctl.AutoProgram.Checked) {
    // As Cancel ends a run: no chip is left powered half written. This reset
    // holds its pulse in full.
    gLastReset = true;
    fm.Engine.SetOutcome(TOutcomeKind::Cancelled);
    fm.Engine.ResetSerial(true);
    fm.Engine.ResetProgrammer();
  }
  // Before the start-up the settings are not read yet: nothing to save.
  if (!fm.FStartupPending && !fm.FClosed) fm.FormClose();
  fm.FClosed = true;
  FWindow.close();
  QCoreApplication::exit(ExitStatus());
}
