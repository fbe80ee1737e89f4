// quenzil-cli db: maintains the line's database, without a board.
#pragma once

#include "cli/CliOptions.h"

// Runs `db init URL`; returns the exit status.
int RunDbCommand(const TCliOptions& options);
