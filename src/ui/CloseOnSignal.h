// Ends the program as "Exit" does when the session, a terminal (Ctrl+C) or
// `kill` asks it to, so the settings are saved instead of lost.
#pragma once

#include <QObject>

class QSocketNotifier;
class QTimer;
class QWidget;
class TProjFm;

class CloseOnSignal : public QObject {
 public:
  // Catches SIGTERM, SIGINT and SIGHUP from now on; a signal that arrives
  // before the event loop runs is kept until it does.
  static void CatchSignals();

  // Closes window once the controller can: after the start-up sequence,
  // with no message or dialog open and no operation running.
  CloseOnSignal(QWidget& window, TProjFm& fm);

 private:
  void TryClose();

  QWidget& FWindow;
  TProjFm& FFm;
  QSocketNotifier* FNotifier;
  QTimer* FRetry;
};
