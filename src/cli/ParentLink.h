// What a board's process of a run on several boards tells its parent on its
// standard error besides plain lines: questions to ask the user, and the
// progress of the phase that runs. Each is one line that starts with a
// record separator, which no message holds (messages show control
// characters as "?").
#pragma once

#include <string>

struct TParentQuestion {
  std::string Text;  // lines joined by "\n"
  bool WithCancel = false;
};

struct TParentProgress {
  std::string Phase;
  int Position = 0;
  int Max = 0;
};

std::string QuestionLine(const TParentQuestion& question);
std::string ProgressLine(const TParentProgress& progress);
// False when line is not of that kind.
bool ParseQuestionLine(const std::string& line, TParentQuestion& question);
bool ParseProgressLine(const std::string& line, TParentProgress& progress);
