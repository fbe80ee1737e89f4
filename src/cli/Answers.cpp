#include "cli/Answers.h"

const std::vector<TAnswerOption>& AnswerOptions() {
  // clang-format off
  static const std::vector<TAnswerOption> options = {
      {TQuestion::WrongChipId, "--force", "-F",
       "the chip in the socket does not carry the chosen chip's ID, or the HEX file to program has no "
       "end-of-file record: go on", mrYes},
      {TQuestion::NotBlank, "--erase", "-e",
       "the chip is not blank: erase it first (flash chips) and program", mrYes},
      {TQuestion::CodeProtection, "--code-protected", "",
       "the chip's code protection cannot be erased: program it anyway", mrYes},
      {TQuestion::ErasedFuses, "--erased-fuses", "",
       "the configuration words are the erased defaults: program them as they are", mrNo},
      {TQuestion::OscalForm, "--fix-oscal", "",
       "the file's OSCAL word is not an OSCAL instruction: make it one", mrYes},
      {TQuestion::CalibrationDiffers, "--new-calibration", "",
       "the chip's calibration differs from the file's: program the file's", mrYes},
      {TQuestion::OtherCoreType, "--truncate", "",
       "the file looks made for another core family: load it, words cut to the chip's width", mrYes},
  };
  // clang-format on
  return options;
}

const TAnswerOption* AnswerOptionFor(TQuestion question) {
  for (const TAnswerOption& a : AnswerOptions())
    if (a.Question == question) return &a;
  return nullptr;
}
