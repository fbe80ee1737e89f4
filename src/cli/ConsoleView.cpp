#include "cli/ConsoleView.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <iostream>

ConsoleView::ConsoleView(TAnswerPolicy answers, bool quiet, bool stdinIsTerminal)
    : FAnswers(answers), FQuiet(quiet), FTerminal(stdinIsTerminal) {}

std::string ConsoleView::Lines(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\r')
      c = '\n';
    else if ((u < 32 && c != '\n' && c != '\t') || u == 127)
      c = '?';  // a file's bytes, quoted, must not drive the terminal
  }
  return out;
}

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

TModalResult ConsoleView::Ask(const std::string& text, TMsgDlgButtons buttons) {
  const std::string choices = buttons == mbYesNoCancel ? " [y/n/c] " : " [y/n] ";
  // Without an answer the safe way out: Cancel where offered, else No.
  const TModalResult giveUp = buttons == mbYesNoCancel ? mrCancel : mrNo;
  if (OwnAnswer) {
    const TModalResult own = OwnAnswer(text);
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
