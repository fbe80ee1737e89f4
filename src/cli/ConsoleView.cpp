/*
 * Shows an operation's messages on standard error and finds answers to its questions. Ask tries
 * the command's own answer first, then the option made for the question, then --yes or --no, and
 * after these the parent process or the terminal. Where no answer can be had, Unanswered is set
 * and the result is Cancel if offered, otherwise No, so callers can tell this from a real refusal.
 * BeforeOutput, if set, runs ahead of text written here.
 */
#include "cli/ConsoleView.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <iostream>

#include "base/PrintableText.h"
#include "cli/Answers.h"
#include "cli/ParentLink.h"

ConsoleView::ConsoleView(const TCliOptions& options, bool stdinIsTerminal)
    : FOptions(options), FTerminal(stdinIsTerminal) {
  // Questions go to the terminal itself: standard error may be a log file.
  if (FTerminal && !FOptions.ForParent) FTty = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
}

ConsoleView::~ConsoleView() {
  if (FTty >= 0) close(FTty);
}

std::string ConsoleView::Lines(const std::string& text) { return PrintableText(text, true); }

std::string ConsoleView::Printable(const std::string& text) { return PrintableText(text, false); }

void ConsoleView::Print(const std::string& text) {
  if (BeforeOutput) BeforeOutput();
  std::cerr << text << std::flush;
}

TModalResult ConsoleView::MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                                     const std::string& detail) {
  // Anything with more than a lone OK button is a question, whatever its type, and so --quiet
  // cannot suppress it.
  if (type == mtConfirmation || buttons != mbOK) return Ask(text, buttons);
  if (type == mtError && OnError) OnError();
  if (type == mtInformation && FOptions.Quiet) return mrOk;
  std::string out = (type == mtError ? "error: " : "") + Lines(text) + "\n";
  if (!detail.empty()) out += "  " + Lines(detail) + "\n";
  Print(out);
  return mrOk;
}

TModalResult ConsoleView::Ask(TQuestion question, const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) {
  // Carries the question's identity through MessageDlg to the other Ask. It is reset afterwards so
  // that a later plain question is not answered by this one's option.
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
  const TAnswerOption* option = AnswerOptionFor(FQuestion);
  const auto answered = [&](TModalResult answer, const std::string& why) {
    if (!FOptions.Quiet)
      Print(Lines(text) + choices + (answer == mrYes ? "yes" : answer == mrNo ? "no" : "cancel") + " (" + why + ")\n");
    return answer;
  };
  // Comes before the general policies, so a question's own option wins even over --no.
  if (option && FOptions.Allowed.count(FQuestion)) return answered(option->Answer, option->Option);
  // --yes goes on the way each question's own option does; --no never goes
  // on with what a question warns about.
  if (FOptions.Answers == TAnswerPolicy::Yes) return answered(option ? option->Answer : mrYes, "--yes");
  // For a question where No is the answer that goes on, --no has to give Cancel instead.
  if (FOptions.Answers == TAnswerPolicy::No)
    return answered(option && option->Answer == mrNo ? mrCancel : mrNo, "--no");
  if (FOptions.ForParent && FTerminal) return AskParent(text, buttons);
  if (!FTerminal) {
    UnansweredOption = option ? option->Option : "--yes";
    Print(Lines(text) + "\nerror: a question needs an answer and standard input is not a terminal; run again with " +
          UnansweredOption + (option ? " (or --yes, --no)" : " or --no") + "\n");
    Unanswered = true;
    return giveUp;
  }
  return AskTerminal(text, buttons);
}

TModalResult ConsoleView::AskTerminal(const std::string& text, TMsgDlgButtons buttons) {
  const std::string choices = buttons == mbYesNoCancel ? " [y/n/c] " : " [y/n] ";
  const TModalResult giveUp = buttons == mbYesNoCancel ? mrCancel : mrNo;
  for (;;) {
    const std::string prompt = Lines(text) + choices;
    if (BeforeOutput) BeforeOutput();
    // Without an open terminal, or if writing to it fails, the prompt goes to standard error.
    if (FTty < 0 || write(FTty, prompt.data(), prompt.size()) < 0) Print(prompt);
    std::string line;
    if (!std::getline(std::cin, line)) {
      Unanswered = true;
      return giveUp;
    }
    // The first letter decides, in either case, so "Yes" counts as y. The cast matters because
    // tolower is undefined for negative char values.
    const char c = line.empty() ? '\0' : static_cast<char>(std::tolower(static_cast<unsigned char>(line[0])));
    TModalResult answer = mrNone;
    if (c == 'y') answer = mrYes;
    if (c == 'n') answer = mrNo;
    if (c == 'c' && buttons == mbYesNoCancel) answer = mrCancel;
    // An empty line, another letter, or c where Cancel is not offered repeats the question.
    if (answer == mrNone) continue;
    // A log on standard error keeps what was asked and answered.
    if (FTty >= 0 && !isatty(STDERR_FILENO)) Print(prompt + line + "\n");
    return answer;
  }
}

TModalResult ConsoleView::AskParent(const std::string& text, TMsgDlgButtons buttons) {
  if (BeforeOutput) BeforeOutput();
  std::cerr << QuestionLine({Lines(text), buttons == mbYesNoCancel}) << std::flush;
  std::string line;
  if (!std::getline(std::cin, line)) {
    Unanswered = true;
    return buttons == mbYesNoCancel ? mrCancel : mrNo;
  }
  // The parent must send exactly "y" or "c"; any other line counts as No.
  return line == "y" ? mrYes : line == "c" ? mrCancel : mrNo;
}
