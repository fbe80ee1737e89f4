#include "cli/ConsoleView.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <iostream>

ConsoleView::ConsoleView(TAnswerPolicy answers, bool quiet, bool stdinIsTerminal)
    : FAnswers(answers), FQuiet(quiet), FTerminal(stdinIsTerminal) {}

namespace {

// Text from files and names may hold escape sequences: C0 controls, DEL and
// the C1 controls in their UTF-8 form (C2 80 to C2 9F) become "?".
std::string Shown(const std::string& text, bool keepBreaks) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto u = static_cast<unsigned char>(text[i]);
    const bool c1 = u == 0xC2 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80;
    if (keepBreaks && (u == '\r' || u == '\n'))
      out += '\n';
    else if (keepBreaks && u == '\t')
      out += '\t';
    else if (u < 32 || u == 127 || c1)
      out += '?';
    else
      out += text[i];
    if (c1) ++i;
  }
  return out;
}

}  // namespace

std::string ConsoleView::Lines(const std::string& text) { return Shown(text, true); }

std::string ConsoleView::Printable(const std::string& text) { return Shown(text, false); }

void ConsoleView::Print(const std::string& text) {
  if (BeforeOutput) BeforeOutput();
  std::cerr << text << std::flush;
}

TModalResult ConsoleView::MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                                     const std::string& detail) {
  Messages.push_back({text, type, detail});
  if (type == mtConfirmation || buttons != mbOK) return Ask(text, buttons);
  if (type == mtInformation && FQuiet) return mrOk;
  std::string out = (type == mtError ? "error: " : "") + Lines(text) + "\n";
  if (!detail.empty()) out += "  " + Lines(detail) + "\n";
  Print(out);
  return mrOk;
}

TModalResult ConsoleView::Ask(TQuestion question, const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) {
  FQuestion = question;
  const TModalResult answer = MessageDlg(text, type, buttons);
  FQuestion = TQuestion::Other;
  return answer;
}

TModalResult ConsoleView::Ask(const std::string& text, TMsgDlgButtons buttons) {
  const std::string choices = buttons == mbYesNoCancel ? " [y/n/c] " : " [y/n] ";
  // Without an answer the safe way out: Cancel where offered, else No.
  const TModalResult giveUp = buttons == mbYesNoCancel ? mrCancel : mrNo;
  if (OwnAnswer) {
    const TModalResult own = OwnAnswer(FQuestion);
    if (own != mrNone) return own;
  }
  if (FAnswers != TAnswerPolicy::Ask) {
    const bool yes = FAnswers == TAnswerPolicy::Yes;
    if (!FQuiet) Print(Lines(text) + choices + (yes ? "yes (--yes)\n" : "no (--no)\n"));
    return yes ? mrYes : mrNo;
  }
  if (!FTerminal) {
    Print(Lines(text) +
          "\nerror: a question needs an answer and standard input is not a terminal; "
          "run again with --yes or --no\n");
    Unanswered = true;
    return giveUp;
  }
  for (;;) {
    Print(Lines(text) + choices);
    std::string line;
    if (!std::getline(std::cin, line)) {
      Unanswered = true;
      return giveUp;
    }
    const char c = line.empty() ? '\0' : static_cast<char>(std::tolower(static_cast<unsigned char>(line[0])));
    if (c == 'y') return mrYes;
    if (c == 'n') return mrNo;
    if (c == 'c' && buttons == mbYesNoCancel) return mrCancel;
  }
}

std::vector<ConsoleView::Message> ConsoleView::Since(size_t index) const {
  if (index >= Messages.size()) return {};
  return std::vector<Message>(Messages.begin() + static_cast<long>(index), Messages.end());
}
