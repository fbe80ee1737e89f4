#include "ui/StartOptions.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Qt's own options, which QApplication takes off the command line: those
// with a value, then flags.
const char* const kQtValueOptions[] = {
    "-platform",        "-platformtheme", "-plugin",       "-style",   "-stylesheet", "-display", "-geometry",
    "-qwindowgeometry", "-qwindowicon",   "-qwindowtitle", "-session", "-name",       "-title"};
const char* const kQtFlags[] = {"-reverse", "-nograb", "-dograb", "-sync", "-widgetcount"};

bool IsOption(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

// The name of a Qt option with a value ("-style fusion" or "-style=fusion").
bool IsQtValueOption(const std::string& arg, bool& valueFollows) {
  for (const char* name : kQtValueOptions) {
    const size_t n = std::strlen(name);
    if (arg == name) {
      valueFollows = true;
      return true;
    }
    if (arg.compare(0, n, name) == 0 && arg.size() > n && arg[n] == '=') {
      valueFollows = false;
      return true;
    }
  }
  return false;
}

bool IsQtFlag(const std::string& arg) {
  for (const char* name : kQtFlags)
    if (arg == name) return true;
  return false;
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

std::optional<int> HandleStartOptions(const std::vector<std::string>& args, const char* usage) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // "/?" is the habit of users coming from Windows.
    if (arg == "--help" || arg == "-h" || arg == "/?") {
      std::fputs(usage, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("quenzil %s\n", QUENZIL_VERSION);
      return 0;
    }
    if (!IsOption(arg) || IsQtFlag(arg)) continue;
    bool valueFollows = false;
    if (IsQtValueOption(arg, valueFollows)) {
      if (valueFollows) ++i;
      continue;
    }
    std::fprintf(stderr, "quenzil: unknown option '%s'\n\n%s", arg.c_str(), usage);
    return 2;
  }
  return std::nullopt;
}

bool CheckDisplay(const std::vector<std::string>& args) {
  std::string platform = Env("QT_QPA_PLATFORM");
  bool displayOption = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-platform" && i + 1 < args.size()) platform = args[i + 1];
    if (args[i].rfind("-platform=", 0) == 0) platform = args[i].substr(10);
    displayOption = displayOption || args[i] == "-display" || args[i].rfind("-display=", 0) == 0;
  }
  const bool x11 = displayOption || !Env("DISPLAY").empty();
  const bool wayland = !Env("WAYLAND_DISPLAY").empty();
  bool available;
  if (platform.empty())
    available = x11 || wayland;
  else if (platform.rfind("xcb", 0) == 0)
    available = x11;
  else if (platform.rfind("wayland", 0) == 0)
    available = wayland;
  else
    available = true;  // offscreen, vnc, a framebuffer: Qt finds out itself
  if (!available)
    std::fputs(
        "quenzil: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
        "Start it in a graphical session, or use quenzil-cli to work with the board from a terminal.\n",
        stderr);
  return available;
}

namespace {

QtMessageHandler gQtHandler = nullptr;
// Qt's warnings while it reaches the display: said after all if it does, and
// replaced by one plain sentence if it does not.
std::vector<std::pair<QtMsgType, QString>> gHeld;

void Pass(QtMsgType type, const QString& text) {
  if (gQtHandler)
    gQtHandler(type, QMessageLogContext(), text);
  else
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

// Qt reports a display it cannot open as a fatal message and aborts; that
// message is taken over.
void OnStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type != QtFatalMsg) {
    gHeld.emplace_back(type, qFormatLogMessage(type, context, text));
    return;
  }
  const std::string display = Env("WAYLAND_DISPLAY").empty() ? Env("DISPLAY") : Env("WAYLAND_DISPLAY");
  std::fprintf(stderr,
               "quenzil: cannot open the display '%s'.\n"
               "Check that the graphical session is running and that this user may reach it,\n"
               "or use quenzil-cli to work with the board from a terminal.\n",
               display.c_str());
  std::fflush(stderr);
  // Nothing of the program is running yet: no settings to save, no board touched.
  std::_Exit(1);
}

}  // namespace

void ExpectDisplay() { gQtHandler = qInstallMessageHandler(OnStartMessage); }

void DisplayReached() {
  qInstallMessageHandler(gQtHandler);
  for (const auto& [type, text] : gHeld) Pass(type, text);
  gHeld.clear();
}
