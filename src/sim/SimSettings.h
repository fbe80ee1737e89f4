// The simulated board's settings from the environment, the same for the
// window and the command line, whether the board starts empty or with a chip
// kept in a file.
#pragma once

#include "base/TPlatform.h"

class TSimulatedBoard;

// QUENZIL_SIM_SPEED=line emulates the 19200-baud line, =board also the
// board's typical write times; QUENZIL_SIM_FAULT
// makes the board misbehave ("reply:HH" garbles its reply to the programming
// command of hex code HH, "stuck:HHHH" holds that ROM address at 0);
// QUENZIL_SIM_SWAP=milliseconds puts someone at the socket who swaps chips for
// automatic programming.
void ApplySimSettings(TSimulatedBoard& board, TPlatform& platform);
