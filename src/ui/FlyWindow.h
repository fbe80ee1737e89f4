// The small always-on-top window with Program and Verify.
#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class MainWindow;
class TProjFm;

class FlyWindow : public QWidget {
  Q_OBJECT
 public:
  FlyWindow(TProjFm& fm, MainWindow& main);
  void Sync();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Both references are kept for the window's whole life, so the controller and the main window
  // must outlive it; MainWindow's destructor deletes it first.
  TProjFm& FFm;
  MainWindow& FMain;
  QPushButton* FProg;
  QPushButton* FVerf;
  QLabel* FCount = nullptr;
  QLabel* FStatus;
  QProgressBar* FProgress;
};
