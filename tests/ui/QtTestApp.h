// One QApplication for a Qt test executable, offscreen.
#pragma once

#include <QApplication>
#include <cstdlib>

inline QApplication& EnsureQApplication() {
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "quenzil-test";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *app;
}
