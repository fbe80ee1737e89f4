// Ends the program when the session, a terminal (Ctrl+C), `kill`, `timeout`
// or an IDE's stop button asks it to: what runs is cancelled with a board
// reset, open questions are answered No, the settings are saved, and the
// exit status is the shell's for the signal.
#pragma once

#include <QObject>

class QSocketNotifier;
class QTimer;
class QWidget;
class QtPlatform;
class QtView;
class TProjFm;

class CloseOnSignal : public QObject {
 public:
  // Catches SIGTERM, SIGINT and SIGHUP from now on; a signal that arrives
  // before the event loop runs is kept until it does.
  static void CatchSignals();
  // 128 plus the number of the signal that ended the program; 0 when none did.
  static int ExitStatus();
  // A signal came and the program's last board reset has not begun: waits
  // should end early.
  static bool Hurrying();

  CloseOnSignal(QWidget& window, TProjFm& fm, QtView& view, QtPlatform& platform);

 private:
  void Stop();

  QWidget& FWindow;
  TProjFm& FFm;
  QtView& FView;
  QtPlatform& FPlatform;
  bool FResetBoard = false;
  QSocketNotifier* FNotifier;
  QTimer* FRetry;
};
