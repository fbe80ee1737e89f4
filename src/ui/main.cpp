// Program entry: the controller first, then the windows; the start-up
// sequence runs on the controller's first timer tick.
#include <QApplication>
#include <QIcon>
#include <QScreen>
#include <cstdio>
#include <cstring>

#include "app/TProjFm.h"
#include "ui/MainWindow.h"
#include "ui/QtPlatform.h"
#include "ui/QtView.h"

static const char kUsage[] =
    "Usage: quenzil [HEXFILE [CHIP [/F [/Q [PORT]]]]]\n"
    "\n"
    "Drives a PIC programmer board on a COM port.\n"
    "  HEXFILE  Intel HEX file to load\n"
    "  CHIP     chip to select, with or without a leading PIC (e.g. PIC16F84A)\n"
    "  /F       start with the small Program/Verify window\n"
    "  /Q       program the chip once the board answers, then close\n"
    "  PORT     COM port number 1 to 9 (QUENZIL_COM<n> may name its device)\n"
    "\n"
    "With /Q the program ends by itself once the chip is programmed. Its exit\n"
    "status is then 0 only when programming completed; any other ending (a HEX\n"
    "file or chip that cannot be had, no board, a failed write or check, a\n"
    "question answered No, a cancel) gives 1.\n";

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("quenzil %s\n", QUENZIL_VERSION);
    return 0;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName("Quenzil ");
  TStringList args;
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);

  QtPlatform platform;
  QtView view;
  TProjFm fm(view, platform, QCoreApplication::applicationDirPath().toStdString(), args);
  MainWindow window(fm);
  view.Attach(&window, &fm);
  platform.AfterEvent = [&window] { window.Sync(); };
  // Centred on the screen, as the window has always opened.
  window.adjustSize();
  if (QScreen* screen = QGuiApplication::primaryScreen())
    window.move(screen->availableGeometry().center() - window.rect().center());
  if (!fm.FClosed) window.show();
  const int status = app.exec();
  return status != 0 ? status : fm.ExitStatus();
}
