// The sections of the user manual that Help opens, named by the anchors the
// manual carries (docs/manual/index.html). The front end turns a section into
// the manual's address; an empty section is the manual's first page.
#pragma once

#include <string>

namespace HelpSection {
inline constexpr char Contents[] = "";
inline constexpr char Port[] = "port";
inline constexpr char FuseEditor[] = "fuses";
inline constexpr char FuseValues[] = "fuse-values";
inline constexpr char ChipListEditor[] = "chip-list-editor";
inline constexpr char CodeEditor[] = "code-editor";
inline constexpr char Erase[] = "erase";
inline constexpr char DebugVector[] = "debug-vector";
inline constexpr char Calibration[] = "calibration";
}  // namespace HelpSection

// The section for a dialog's numbered help context: 1 the code editor,
// 3 erase, 4 the debug vector, 6 calibration; the first page for any other.
std::string HelpSectionOfContext(int helpContext);
