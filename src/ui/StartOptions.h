// What the command line asks before any window exists: help, the version,
// an option the program does not know, or a window without a display.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The exit status when the program ends here (help or version shown, or a
// usage error reported on stderr); nullopt to go on to the window.
std::optional<int> HandleStartOptions(const std::vector<std::string>& args, const char* usage);

// False, after saying so on stderr, when the window has no display to open
// on; the program then ends instead of aborting inside Qt.
bool CheckDisplay(const std::vector<std::string>& args);

// Until the window system is reached: a display that is named but cannot be
// opened ends the program with status 1 and a word on stderr, not with Qt's
// abort. Call before the QApplication is made; DisplayReached() after.
void ExpectDisplay();
void DisplayReached();
