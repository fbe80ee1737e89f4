// Plays the user's part in a modal dialog: the test queues what to do, the
// dialog's own event loop runs it once the dialog is up.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPixmap>
#include <QTimer>
#include <functional>

// Once the next modal dialog is showing, runs user on it; a dialog still open
// afterwards is cancelled, so a test never hangs.
inline void WhenShown(QObject* context, std::function<void(QDialog&)> user) {
  QTimer::singleShot(0, context, [user] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    user(*dialog);
    if (dialog->isVisible()) dialog->reject();
  });
}

// Types keys into a widget as key presses (a backspace for "\b").
inline void Type(QWidget* widget, const QString& keys) {
  for (QChar c : keys) {
    int key = c == QChar(8) ? int(Qt::Key_Backspace) : int(c.toUpper().unicode());
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
  }
}

// Accepts every message box that shows up while it lives, however late the
// operation brings it up on a busy machine.
class TMessageBoxAnswerer {
 public:
  TMessageBoxAnswerer() {
    FTimer.setInterval(20);
    QObject::connect(&FTimer, &QTimer::timeout, [] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) box->accept();
    });
    FTimer.start();
  }

 private:
  QTimer FTimer;
};

// Saves a picture of w for the README and the manual.
inline void SaveScreenshot(QWidget& w, const char* file) {
  QPixmap picture = w.grab();
  EXPECT_FALSE(picture.isNull());
  QDir().mkpath(QUENZIL_SOURCE_DIR "/docs/screenshots");
  EXPECT_TRUE(picture.save(QString(QUENZIL_SOURCE_DIR "/docs/screenshots/") + file));
}
