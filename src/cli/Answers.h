// The questions an unattended run may meet, each with the option that
// answers it, so allowing one thing never allows another.
#pragma once

#include <string>
#include <vector>

#include "base/TView.h"

struct TAnswerOption {
  TQuestion Question;
  const char* Option;   // "--force"
  const char* Letter;   // "-F", or empty
  const char* Asks;     // what the question is about, for --help
  TModalResult Answer;  // what the option answers
};

// Every question with an option of its own.
const std::vector<TAnswerOption>& AnswerOptions();
// The option that answers question, or nullptr.
const TAnswerOption* AnswerOptionFor(TQuestion question);
