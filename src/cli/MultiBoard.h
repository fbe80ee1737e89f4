// The same command on several boards at once: one process of quenzil-cli per
// port, their messages prefixed with the port, a summary table at the end and
// the worst exit status.
#pragma once

#include <string>
#include <vector>

#include "cli/CliOptions.h"

// The command line of the process for one port (without the program name).
std::vector<std::string> SingleBoardArgs(const TCliOptions& options, const std::string& port);

int RunSeveralBoards(const TCliOptions& options, const std::string& self);
