/*
 * Writes a board process's questions and progress as single marked lines and parses them back on
 * the parent's side. Two leading characters tell the kinds apart from ordinary messages. The
 * parsers expect the line without its final line break.
 */
#include "cli/ParentLink.h"

#include <sstream>

namespace {

constexpr char kQuestion[] = "\x1e?";
constexpr char kProgress[] = "\x1e%";
constexpr char kUnitSeparator = '\x1f';  // a line break inside a question

bool Starts(const std::string& line, const char* mark) { return line.rfind(mark, 0) == 0; }

}  // namespace

std::string QuestionLine(const TParentQuestion& question) {
  std::string text = question.Text;
  for (char& c : text)
    if (c == '\n') c = kUnitSeparator;
  return std::string(kQuestion) + (question.WithCancel ? "c" : "-") + text + "\n";
}

bool ParseQuestionLine(const std::string& line, TParentQuestion& question) {
  // Two characters of mark and one for cancelling must be there; the text may be empty.
  if (!Starts(line, kQuestion) || line.size() < 3) return false;
  question.WithCancel = line[2] == 'c';
  question.Text = line.substr(3);
  for (char& c : question.Text)
    if (c == kUnitSeparator) c = '\n';
  return true;
}

std::string ProgressLine(const TParentProgress& progress) {
  return std::string(kProgress) + std::to_string(progress.Position) + " " + std::to_string(progress.Max) + " " +
         progress.Phase + "\n";
}

bool ParseProgressLine(const std::string& line, TParentProgress& progress) {
  if (!Starts(line, kProgress)) return false;
  std::istringstream in(line.substr(2));
  if (!(in >> progress.Position >> progress.Max)) return false;
  // Skips the one space after Max, so "5 10 Write all" gives the phase "Write all".
  in.get();
  std::getline(in, progress.Phase);
  return true;
}
