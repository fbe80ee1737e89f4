/*
 * Runs one command on several boards by starting this program once per port and gathering what the
 * processes send back. SingleBoardArgs builds each command line, Spawn connects the pipes, and a
 * single poll loop reads all of them: standard output is collected as the JSON result, standard
 * error is split into questions, progress and messages for Console. Answers typed on the terminal
 * go back through the board's stdin pipe. When all output pipes are closed, the processes are
 * waited for and their results merged into one report and one exit status.
 */
#include "cli/MultiBoard.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>

#include "cli/Answers.h"
#include "cli/ConsoleView.h"
#include "cli/ExitStatus.h"
#include "cli/InputCopy.h"
#include "cli/JsonText.h"
#include "cli/ParentLink.h"
#include "cli/PollPlatform.h"
#include "cli/Progress.h"

extern char** environ;

namespace {

// Also the size of gChildren, which ForwardSignal walks, so RunSeveralBoards must refuse more
// ports than this before it starts any.
constexpr int kMaxBoards = 64;
volatile sig_atomic_t gChildCount = 0;
pid_t gChildren[kMaxBoards];

// Ctrl+C reaches only this process (the boards run in a process group of
// their own, away from the terminal); every board gets it once.
void ForwardSignal(int signal) {
  for (int i = 0; i < gChildCount; ++i)
    if (gChildren[i] > 0) kill(gChildren[i], signal);
}

// A descriptor of -1 is closed or was never opened, and is neither polled nor written to. Status
// starts as esBoardError, so a process that never starts or dies without a result counts as
// failed.
struct Board {
  std::string Port;
  pid_t Pid = -1;
  int In = -1;   // its stdin: the answers to its questions
  int Out = -1;  // its stdout: the JSON result
  int Err = -1;  // its stderr: messages, progress and questions
  std::string OutText;
  std::string ErrLine;
  TParentProgress Progress;
  bool InPhase = false;
  int Status = esBoardError;
  bool Finished = false;  // its result has come
};

// From points into the vector of boards in RunSeveralBoards, which must not grow while questions
// wait.
struct Question {
  Board* From;
  TParentQuestion Asked;
};

// The boards' messages, their live progress on one line, and their questions
// on the terminal, one at a time.
class Console {
 public:
  Console() : FTerminal(isatty(STDERR_FILENO) != 0) {}

  // While a question waits for its answer, other boards' lines wait too:
  // nothing is drawn over the question.
  void Line(const Board& b, const std::string& text) {
    const std::string line = "[" + ConsoleView::Printable(b.Port) + "] " + text + "\n";
    if (FAsking) {
      FHeld += line;
      return;
    }
    ClearStatus();
    std::cerr << line;
  }

  // Redraws at most every 200 ms unless forced; forced calls follow a message, a result or an
  // answer, where the line was cleared or its counts changed. A phase at position 150 of 600 shows
  // 25%, and one with a Max of 0 shows no percentage.
  void Status(const std::vector<Board>& boards, bool force) {
    if (!FTerminal || FAsking) return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - FLastDraw < std::chrono::milliseconds(200)) return;
    FLastDraw = now;
    int done = 0, failed = 0;
    for (const Board& b : boards)
      if (b.Finished) ++(b.Status == esSuccess ? done : failed);
    std::string line = done + failed > 0 ? std::to_string(done) + " done, " + std::to_string(failed) + " failed" : "";
    for (const Board& b : boards) {
      if (!b.InPhase) continue;
      std::string percent;
      if (b.Progress.Max > 0)
        percent = " " + std::to_string(std::clamp(b.Progress.Position * 100 / b.Progress.Max, 0, 100)) + "%";
      line += (line.empty() ? "" : "  ") +
              ("[" + ConsoleView::Printable(b.Port) + "] " + ConsoleView::Printable(b.Progress.Phase) + percent);
    }
    // One column stays free so the line does not wrap: "\r" returns only to the start of the
    // current row, and a wrapped line would leave its upper part behind. The width is taken as at
    // least 1.
    const size_t room = static_cast<size_t>(std::max(1, TerminalWidth(STDERR_FILENO) - 1));
    if (line.size() > room) line.resize(room);
    std::cerr << "\r" << line << "\033[K" << std::flush;
    FStatusShown = !line.empty();
  }

  // The question was answered (or the run ends): what waited is shown.
  void Answered() {
    FAsking = false;
    std::cerr << FHeld << std::flush;
    FHeld.clear();
  }

  void ClearStatus() {
    if (!FStatusShown) return;
    std::cerr << "\r\033[K" << std::flush;
    FStatusShown = false;
  }

  // Shows a question on the terminal, each of its lines with its board.
  void Ask(const Question& q) {
    // The status line is cleared first. Once FAsking is set, Status draws nothing and Line only
    // collects, until Answered lets them go on.
    ClearStatus();
    FAsking = true;
    const std::string board = "[" + ConsoleView::Printable(q.From->Port) + "] ";
    std::string prompt = board;
    // For port 1, "Erase?\nSure?" becomes "[1] Erase?" and "[1] Sure?", with the choices after the
    // last line.
    for (char c : q.Asked.Text) prompt += c == '\n' ? "\n" + board : std::string(1, c);
    prompt += q.Asked.WithCancel ? " [y/n/c] " : " [y/n] ";
    // The question goes to the terminal itself, so it is seen even when standard error is
    // redirected; without a terminal to open, standard error gets it.
    const int tty = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (tty < 0 || write(tty, prompt.data(), prompt.size()) < 0) std::cerr << prompt << std::flush;
    if (tty >= 0) close(tty);
  }

 private:
  bool FTerminal;
  bool FStatusShown = false;
  bool FAsking = false;
  std::string FHeld;  // other boards' lines while a question waits
  std::chrono::steady_clock::time_point FLastDraw;
};

bool Spawn(Board& b, const std::string& self, const std::vector<std::string>& args, bool answers) {
  // Without answers the pair stays -1, so b.In is -1 and the later write and close are skipped.
  int in[2] = {-1, -1}, out[2], err[2];
  if (answers && pipe2(in, O_CLOEXEC) != 0) return false;
  // Close-on-exec keeps these ends out of boards started later. A sibling holding a copy of a
  // write end would delay the end of file the poll loop waits for. The copies made by adddup2 stay
  // open in the child.
  if (pipe2(out, O_CLOEXEC) != 0) return false;
  if (pipe2(err, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (answers)
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  // Group 0 puts the child into a new process group numbered after its own pid.
  posix_spawnattr_setpgroup(&attr, 0);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(self.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const int rc = posix_spawn(&b.Pid, self.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (answers) close(in[0]);
  // The parent must drop its copies of the write ends, or reading would never reach end of file
  // and the poll loop would not finish.
  close(out[1]);
  close(err[1]);
  // Set even when posix_spawn failed: nobody holds the write ends then, so the first reads give
  // end of file and the board ends as a board error.
  b.In = in[1];
  b.Out = out[0];
  b.Err = err[0];
  return rc == 0;
}

std::string Field(const nlohmann::json& j, const char* key) {
  return j.contains(key) && j[key].is_string() ? ConsoleView::Printable(j[key].get<std::string>()) : std::string("-");
}

// A port number as a number, a device path as text, as one board's result has it.
nlohmann::json PortValue(const std::string& port) {
  // "3" becomes the number 3; "/dev/ttyUSB0" and "12" stay text.
  if (port.size() == 1 && port[0] >= '1' && port[0] <= '9') return port[0] - '0';
  return port;
}

}  // namespace

// Every value is joined to its option and the command's file or pattern
// follows "--": a name that begins with "-" stays a name in the board's
// process.
std::vector<std::string> SingleBoardArgs(const TCliOptions& o, const std::string& port) {
  std::vector<std::string> a = {"--port=" + port, "--json", "--for-parent"};
  // Settings the user left out add nothing here, so the board's process decides them as it would
  // in a run of its own. A switch that was given is passed on either way, as --icsp or --no-icsp.
  if (o.Chip) a.push_back("--chip=" + *o.Chip);
  if (o.BoardType) a.push_back("--board-type=" + std::to_string(*o.BoardType));
  if (o.Icsp) a.push_back(*o.Icsp ? "--icsp" : "--no-icsp");
  if (o.IgnoreBlankCheck) a.push_back(*o.IgnoreBlankCheck ? "--ignore-blank-check" : "--blank-check");
  if (o.VerifyAll) a.push_back(*o.VerifyAll ? "--verify-all" : "--verify-written");
  if (o.CalInsertStyle)
    a.push_back(std::string("--cal-style=") + (*o.CalInsertStyle == 0   ? "prompt"
                                               : *o.CalInsertStyle == 1 ? "insert"
                                                                        : "use-file"));
  if (o.EepromOverride) a.push_back(*o.EepromOverride ? "--eeprom-override" : "--no-eeprom-override");
  if (!o.ChipFile.empty()) a.push_back("--chip-file=" + o.ChipFile);
  for (const TAnswerOption& answer : AnswerOptions())
    if (o.Allowed.count(answer.Question)) a.push_back(answer.Option);
  if (o.Answers == TAnswerPolicy::Yes) a.push_back("--yes");
  if (o.Answers == TAnswerPolicy::No) a.push_back("--no");
  if (o.DryRun) a.push_back("--dry-run");
  // Every board takes its own serial numbers from the same file, and logs
  // its chips to the same log.
  if (!o.Serial.empty()) {
    a.insert(a.end(), {"--serial=" + o.Serial, "--serial-at=" + o.SerialAt, "--serial-as=" + o.SerialAs});
    if (o.SerialWidth > 0) a.push_back("--serial-width=" + std::to_string(o.SerialWidth));
    if (o.SerialBurnFailed) a.push_back("--serial-burn-failed");
    if (o.SerialOverwrite) a.push_back("--serial-overwrite");
  }
  if (!o.LogFile.empty()) a.push_back("--log=" + o.LogFile);
  // Each board is a station of its own in the line's database.
  if (!o.DbUrl.empty()) a.push_back("--db=" + o.DbUrl);
  if (!o.Series.empty()) a.push_back("--series=" + o.Series);
  // Station "A" on port 3 becomes "A:3", which keeps the boards apart.
  if (!o.Station.empty()) a.push_back("--station=" + o.Station + ":" + port);
  if (o.Quiet) a.push_back("--quiet");
  if (o.Verbose) a.push_back("--verbose");
  if (!o.FileName.empty()) a.push_back("--file-name=" + o.FileName);
  // One trace per board: FILE.<port>, the port's slashes made harmless.
  if (!o.TraceFile.empty()) {
    // Trace file "t" and port "/dev/ttyUSB0" give "t._dev_ttyUSB0".
    std::string suffix = port;
    for (char& c : suffix)
      if (c == '/') c = '_';
    a.push_back("--trace=" + o.TraceFile + "." + suffix);
  }
  a.insert(a.end(), {o.Command, "--"});
  if (!o.File.empty()) a.push_back(o.File);
  if (!o.Pattern.empty()) a.push_back(o.Pattern);
  return a;
}

int RunSeveralBoards(const TCliOptions& options, const std::string& self) {
  TCliOptions o = options;
  if (o.Command == "read") {
    std::cerr << "quenzil-cli: error: read writes one file; read one board at a time\n";
    return esUsage;
  }
  if (o.Ports.size() > kMaxBoards) {
    std::cerr << "quenzil-cli: error: at most " << kMaxBoards << " boards at once\n";
    return esUsage;
  }
  std::string inputCopy;
  if (!o.File.empty() && ReadableOnlyOnce(o.File)) {
    // Read once, into a file every board's process reads whole.
    const std::string name = o.File == "-" ? "standard input" : o.File;
    const TInputCopy copy = CopyToPrivateFile(o.File, PollPlatform::Interrupted);
    if (copy.Interrupted) {
      std::cerr << "quenzil-cli: error: " << (PollPlatform::Terminated() ? "terminated" : "cancelled") << "\n";
      return PollPlatform::Terminated() ? esTerminated : esCancelled;
    }
    if (copy.Path.empty()) {
      std::cerr << "quenzil-cli: error: " << ConsoleView::Printable(name) << ": " << copy.Error << "\n";
      return esFileError;
    }
    inputCopy = copy.Path;
    // The boards open the copy, while FileName carries the name the user gave to them through
    // --file-name.
    o.File = inputCopy;
    o.FileName = name;
  } else if (std::error_code ec; !o.File.empty() && o.Command != "read") {
    // /dev/stdin or /dev/fd/N name this process's descriptors, which the
    // boards' processes do not share: they get the file behind them.
    const std::string real = std::filesystem::canonical(o.File, ec).string();
    // A path that cannot be resolved stays as typed. Relative paths and symbolic links are
    // replaced too, with the typed name kept in FileName.
    if (!ec && real != o.File) {
      o.FileName = o.File;
      o.File = real;
    }
  }
  // Questions are asked here, on the terminal, and their answers handed on.
  const bool answers = isatty(STDIN_FILENO) != 0 && o.Answers == TAnswerPolicy::Ask;
  // Must come before the first Spawn, which hands the environment to the child.
  setenv("QUENZIL_CLI_PARENT", std::to_string(getpid()).c_str(), 1);
  // Sized once and never resized, because questions and owners hold pointers to its elements.
  std::vector<Board> boards(o.Ports.size());
  // With these handlers this process outlives Ctrl+C and SIGTERM: it passes them on and stays to
  // collect each board's result.
  struct sigaction sa {};
  sa.sa_handler = ForwardSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);  // a board's process that ended does not end this one
  for (size_t i = 0; i < boards.size(); ++i) {
    boards[i].Port = o.Ports[i];
    if (!Spawn(boards[i], self, SingleBoardArgs(o, o.Ports[i]), answers)) {
      std::cerr << "quenzil-cli: error: cannot start the process for port " << ConsoleView::Printable(o.Ports[i])
                << "\n";
      // ForwardSignal and the wait below skip -1; kill with -1 would signal every process the user
      // may signal.
      boards[i].Pid = -1;
    }
    // The slot is filled before the count covers it, so a signal arriving in between finds no
    // unfilled slot.
    gChildren[i] = boards[i].Pid;
    gChildCount = static_cast<int>(i + 1);
  }

  Console console;
  std::deque<Question> questions;
  bool questionShown = false;
  std::string answerLine;
  // Sorts one line of a board's standard error. Questions only join the queue, and the poll loop
  // shows them; progress updates the status line; anything else is printed as a message and ends
  // the board's phase.
  const auto handleLine = [&](Board& b, const std::string& line) {
    TParentQuestion asked;
    TParentProgress progress;
    if (ParseQuestionLine(line, asked)) {
      questions.push_back({&b, asked});
    } else if (ParseProgressLine(line, progress)) {
      b.Progress = progress;
      b.InPhase = true;
      console.Status(boards, false);
    } else {
      b.InPhase = false;  // a phase's closing line
      console.Line(b, line);
      console.Status(boards, true);
    }
  };
  // Both pipes of every board until all are closed.
  for (;;) {
    // The question shown stays at the front of the queue until it is answered, so the answer can
    // be matched to its board.
    if (!questions.empty() && !questionShown) {
      console.Ask(questions.front());
      questionShown = true;
    }
    std::vector<pollfd> fds;
    // Runs parallel to fds: index k names the same pipe in both. A null board marks the terminal's
    // input.
    std::vector<std::pair<Board*, bool>> owners;  // board, is stdout
    for (Board& b : boards) {
      if (b.Out >= 0) fds.push_back({b.Out, POLLIN, 0}), owners.push_back({&b, true});
      if (b.Err >= 0) fds.push_back({b.Err, POLLIN, 0}), owners.push_back({&b, false});
    }
    // Tested before standard input is added, so an open question cannot keep the loop going once
    // every board's pipes are closed.
    if (fds.empty()) break;
    if (questionShown) fds.push_back({STDIN_FILENO, POLLIN, 0}), owners.push_back({nullptr, false});
    // The next round builds the lists anew, so nothing is lost by starting over.
    if (poll(fds.data(), fds.size(), -1) < 0) continue;  // EINTR: a forwarded Ctrl+C
    for (size_t k = 0; k < fds.size(); ++k) {
      // A hang-up counts as well: the read then returns what is left and finally 0, which closes
      // the pipe.
      if (!fds[k].revents) continue;
      char buffer[4096];
      const ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
      if (!owners[k].first) {
        // The user's answer to the question shown.
        answerLine.append(buffer, static_cast<size_t>(std::max<ssize_t>(n, 0)));
        const size_t end = answerLine.find('\n');
        // An answer may come in pieces and is judged only when its line is complete; end of input
        // goes on with what there is.
        if (n > 0 && end == std::string::npos) continue;
        const char c =
            answerLine.empty() ? '\0' : static_cast<char>(std::tolower(static_cast<unsigned char>(answerLine[0])));
        // Only the first letter counts, in either case: "Yes" is y. A "c" is valid only where the
        // question offers cancelling.
        const bool valid = c == 'y' || c == 'n' || (c == 'c' && questions.front().Asked.WithCancel);
        answerLine.clear();
        if (n > 0 && !valid) {
          questionShown = false;  // asked again
          continue;
        }
        // End of input or a failed read answers "n", so the board does not wait for a reply that
        // cannot come.
        const std::string reply = std::string(1, n > 0 ? c : 'n') + "\n";
        Board* from = questions.front().From;
        if (from->In >= 0 && write(from->In, reply.data(), reply.size()) < 0) {
          // The board's process has ended; its result tells why.
        }
        questions.pop_front();
        questionShown = false;
        // Prints the lines held back before the top of the loop can show the next question.
        console.Answered();
        console.Status(boards, true);
        continue;
      }
      Board& b = *owners[k].first;
      if (n > 0) {
        if (owners[k].second) {
          // The JSON may be cut anywhere between reads, so it is parsed only at end of file.
          b.OutText.append(buffer, static_cast<size_t>(n));
          continue;
        }
        // A read may end inside a line; ErrLine keeps the beginning until the line break comes.
        // "ab" followed by "c\n" gives the one line "abc".
        for (ssize_t i = 0; i < n; ++i) {
          if (buffer[i] == '\n') {
            handleLine(b, b.ErrLine);
            b.ErrLine.clear();
          } else if (buffer[i] != '\r') {
            b.ErrLine.push_back(buffer[i]);
          }
        }
      } else if (n == 0 || errno != EINTR) {
        // End of file or a real error. Setting the descriptor to -1 takes the pipe out of the next
        // round.
        close(fds[k].fd);
        (owners[k].second ? b.Out : b.Err) = -1;
        if (owners[k].second) {
          // The board's result: it counts as done or failed from now on.
          const nlohmann::json r = nlohmann::json::parse(b.OutText, nullptr, false);
          b.Finished = true;
          b.Status = r.is_object() && r.contains("exit_status") && r["exit_status"].is_number_integer()
                         ? r["exit_status"].get<int>()
                         : esBoardError;
          console.Status(boards, true);
        }
      }
    }
  }
  // Boards may end with a question still open; the lines held for it are printed now.
  console.Answered();
  console.ClearStatus();
  // Removed only after every board's output pipes have closed, since the boards read this file.
  if (!inputCopy.empty()) unlink(inputCopy.c_str());

  int worst = esSuccess;
  int done = 0;
  nlohmann::json results = nlohmann::json::array();
  for (Board& b : boards) {
    // Closed before the wait: a process still reading an answer gets end of file instead of
    // blocking both sides.
    if (b.In >= 0) close(b.In);
    int wstatus = 0;
    if (b.Pid > 0 && waitpid(b.Pid, &wstatus, 0) == b.Pid) {
      // The real exit status replaces the one from the JSON. Death by signal follows the shells'
      // rule: SIGTERM, 15, gives 143, which is esTerminated, and SIGKILL, 9, gives 137.
      if (WIFEXITED(wstatus)) b.Status = WEXITSTATUS(wstatus);
      if (WIFSIGNALED(wstatus)) b.Status = 128 + WTERMSIG(wstatus);
    }
    // A last line without a line break has not been handled yet.
    if (!b.ErrLine.empty()) handleLine(b, b.ErrLine);
    nlohmann::json r = nlohmann::json::parse(b.OutText, nullptr, false);
    // A board without a usable result still gets an entry, filled below, so that results has one
    // object per port in the order given.
    if (r.is_discarded() || !r.is_object()) r = nlohmann::json::object();
    r["port"] = PortValue(b.Port);
    r["exit_status"] = b.Status;
    r["outcome"] = OutcomeName(b.Status);
    if (!r.contains("message")) r["message"] = OutcomeName(b.Status);
    for (const char* key : {"failure", "area", "address", "expected", "found"})
      if (!r.contains(key)) r[key] = nullptr;
    results.push_back(r);
    // Boards ending with 0, 1 and 4 give a worst status of 4, with 1 done and 2 failed.
    worst = WorstStatus(worst, b.Status);
    if (b.Status == esSuccess) ++done;
  }
  const std::string summary = std::to_string(done) + " done, " + std::to_string(boards.size() - done) + " failed of " +
                              std::to_string(boards.size()) + " boards";
  if (o.Json) {
    std::cout << JsonText(nlohmann::json{{"command", o.Command},
                                         {"boards", results},
                                         {"exit_status", worst},
                                         {"outcome", OutcomeName(worst)},
                                         {"done", done},
                                         {"failed", static_cast<int>(boards.size()) - done},
                                         {"message", summary}})
              << "\n";
  } else {
    std::printf("%-14s %-10s %-12s %s\n", "port", "board", "outcome", "time");
    for (const nlohmann::json& r : results) {
      // A result without a time is shown as 0.00 s.
      const double seconds = r.contains("seconds") && r["seconds"].is_number() ? r["seconds"].get<double>() : 0.0;
      const std::string port = r["port"].is_number() ? std::to_string(r["port"].get<int>()) : Field(r, "port");
      std::printf("%-14s %-10s %-12s %.2f s\n", port.c_str(), Field(r, "board").c_str(),
                  r["outcome"].get<std::string>().c_str(), seconds);
    }
  }
  // Goes to standard error, so with Json standard output holds nothing but the JSON.
  std::cerr << "quenzil-cli: " << (worst == esSuccess ? "" : "error: ") << summary << "\n";
  return worst;
}
