// Program entry: the controller first, then the windows; the start-up
// sequence runs on the controller's first timer tick.
#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QScreen>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/ProgramDirectory.h"
#include "app/TProjFm.h"
#include "serial/TraceLog.h"
#include "ui/CloseOnSignal.h"
#include "ui/MainWindow.h"
#include "ui/QtPlatform.h"
#include "ui/QtView.h"
#include "ui/StartOptions.h"

static const char kUsage[] =
    "Usage: quenzil [HEXFILE [CHIP [/F [/Q [PORT]]]]]\n"
    "\n"
    "Drives a PIC programmer board on a COM port.\n"
    "  HEXFILE  Intel HEX file to load\n"
    "  CHIP     chip to select, with or without a leading PIC (e.g. PIC16F84A)\n"
    "  /F       start with the small Program/Verify window\n"
    "  /Q       program the chip once the board answers, then close\n"
    "  PORT     COM port number 1 to 9 (QUENZIL_COM<n> may name its device)\n"
    "  --       what follows is HEXFILE and the rest, even when it begins with -\n"
    "  -h, --help, /?  show this text; --version  show the version\n"
    "\n"
    "With /Q the program ends by itself once the chip is programmed. Its exit\n"
    "status is then 0 only when programming completed; any other ending (a HEX\n"
    "file or chip that cannot be had, no board, a failed write or check, a\n"
    "question answered No, a cancel) gives 1.\n"
    "\n"
    "SIGTERM or SIGINT (Ctrl+C) cancels what runs with a board reset, answers\n"
    "any open question No and ends the program with status 143 or 130.\n";

int main(int argc, char** argv) {
  // What follows "--" is ours as it stands (a desktop entry's file name may
  // begin with "-"): neither we nor Qt read options there.
  int optionCount = 1;
  while (optionCount < argc && std::strcmp(argv[optionCount], "--") != 0) ++optionCount;
  const std::vector<std::string> options(argv + 1, argv + optionCount);
  const std::vector<std::string> afterDashes(argv + std::min(optionCount + 1, argc), argv + argc);
  if (std::optional<int> status = HandleStartOptions(options, kUsage)) return *status;
  if (!CheckDisplay(options)) return 1;
  CloseOnSignal::CatchSignals();
  ExpectDisplay();
  QApplication app(optionCount, argv);  // takes Qt's options out of argv
  DisplayReached();
  QApplication::setApplicationName("Quenzil ");
  TStringList args;
  for (int i = 1; i < optionCount; ++i) args.push_back(argv[i]);
  args.insert(args.end(), afterDashes.begin(), afterDashes.end());

  // An installed program keeps its files in the user's folder; without a
  // place to write them it says so now rather than losing settings later.
  const std::string exeDir = QCoreApplication::applicationDirPath().toStdString();
  const TProgramDirectory programDir = ProgramDirectoryFor(exeDir);
  if (programDir.Dir.empty()) {
    const QString text = QString::fromStdString(programDir.Error).replace('\r', '\n');
    std::fprintf(stderr, "%s\n", qPrintable(text));
    QMessageBox::critical(nullptr, QApplication::applicationName(), text);
    return 1;
  }

  QtPlatform platform;
  platform.ManualPath = ManualIndex(exeDir);
  QtView view;
  TProjFm fm(view, platform, programDir.Dir, args);
  // QUENZIL_TRACE=FILE: every byte on the line goes to FILE, for bug reports.
  if (const char* trace = std::getenv("QUENZIL_TRACE"); trace && *trace) {
    std::string error;
    fm.Serial1.Trace = TTraceLog::Open(trace, error);
    if (!fm.Serial1.Trace) std::fprintf(stderr, "quenzil: no trace: %s\n", error.c_str());
  }
  MainWindow window(fm);
  view.Attach(&window, &fm);
  platform.AfterEvent = [&window] { window.Sync(); };
  new CloseOnSignal(window, fm, view, platform);
  platform.CutWaits = &CloseOnSignal::Hurrying;
  // Centred on the screen, as the window has always opened.
  window.adjustSize();
  if (QScreen* screen = QGuiApplication::primaryScreen())
    window.move(screen->availableGeometry().center() - window.rect().center());
  if (!fm.FClosed) window.show();
  const int status = app.exec();
  return status != 0 ? status : fm.ExitStatus();
}
