// Command-line programming as an IDE starts it: FILE CHIP /F /Q PORT.
#pragma once

#include "base/VclTypes.h"

// The fourth argument asks to program and close, whatever the others hold.
bool CommandLineAsksToProgram(const TStringList& args);
