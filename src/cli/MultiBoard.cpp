#include "cli/MultiBoard.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>

#include "cli/ExitStatus.h"
#include "cli/JsonText.h"

extern char** environ;

namespace {

constexpr int kMaxBoards = 64;
volatile sig_atomic_t gChildCount = 0;
pid_t gChildren[kMaxBoards];

// Ctrl+C reaches only this process (the boards run in a process group of
// their own, away from the terminal); every board gets it once.
void ForwardSignal(int signal) {
  for (int i = 0; i < gChildCount; ++i)
    if (gChildren[i] > 0) kill(gChildren[i], signal);
}

struct Board {
  std::string Port;
  pid_t Pid = -1;
  int Out = -1;  // its stdout: the JSON result
  int Err = -1;  // its stderr: messages and progress lines
  std::string OutText;
  std::string ErrLine;
  int Status = esBoardError;
};

// Copies what a board wrote on stderr, a line at a time, with its port.
void PassOnLines(Board& b, const char* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      std::cerr << "[" << b.Port << "] " << b.ErrLine << "\n";
      b.ErrLine.clear();
    } else if (data[i] != '\r') {
      b.ErrLine.push_back(data[i]);
    }
  }
}

bool Spawn(Board& b, const std::string& self, const std::vector<std::string>& args) {
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0) return false;
  if (pipe2(err, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(self.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const int rc = posix_spawn(&b.Pid, self.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(out[1]);
  close(err[1]);
  b.Out = out[0];
  b.Err = err[0];
  return rc == 0;
}

std::string Field(const nlohmann::json& j, const char* key) {
  return j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::string("-");
}

}  // namespace

// Every value is joined to its option and the command's file or pattern
// follows "--": a name that begins with "-" stays a name in the board's
// process.
std::vector<std::string> SingleBoardArgs(const TCliOptions& o, const std::string& port) {
  std::vector<std::string> a = {"--port=" + port, "--json"};
  if (o.Chip) a.push_back("--chip=" + *o.Chip);
  if (o.BoardType) a.push_back("--board-type=" + std::to_string(*o.BoardType));
  if (o.Icsp) a.push_back(*o.Icsp ? "--icsp" : "--no-icsp");
  if (o.IgnoreBlankCheck) a.push_back(*o.IgnoreBlankCheck ? "--ignore-blank-check" : "--blank-check");
  if (o.CalInsertStyle)
    a.push_back(std::string("--cal-style=") + (*o.CalInsertStyle == 0   ? "prompt"
                                               : *o.CalInsertStyle == 1 ? "insert"
                                                                        : "use-file"));
  if (o.EepromOverride) a.push_back(*o.EepromOverride ? "--eeprom-override" : "--no-eeprom-override");
  if (!o.ChipFile.empty()) a.push_back("--chip-file=" + o.ChipFile);
  if (o.Answers == TAnswerPolicy::Yes) a.push_back("--yes");
  if (o.Answers == TAnswerPolicy::No) a.push_back("--no");
  if (o.Quiet) a.push_back("--quiet");
  if (o.Verbose) a.push_back("--verbose");
  // One trace per board: FILE.<port>, the port's slashes made harmless.
  if (!o.TraceFile.empty()) {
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

int RunSeveralBoards(const TCliOptions& o, const std::string& self) {
  if (o.Command == "read") {
    std::cerr << "quenzil-cli: error: read writes one file; read one board at a time\n";
    return esUsage;
  }
  if (o.Ports.size() > kMaxBoards) {
    std::cerr << "quenzil-cli: error: at most " << kMaxBoards << " boards at once\n";
    return esUsage;
  }
  std::vector<Board> boards(o.Ports.size());
  struct sigaction sa {};
  sa.sa_handler = ForwardSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  for (size_t i = 0; i < boards.size(); ++i) {
    boards[i].Port = o.Ports[i];
    if (!Spawn(boards[i], self, SingleBoardArgs(o, o.Ports[i]))) {
      std::cerr << "quenzil-cli: error: cannot start the process for port " << o.Ports[i] << "\n";
      boards[i].Pid = -1;
    }
    gChildren[i] = boards[i].Pid;
    gChildCount = static_cast<int>(i + 1);
  }

  // Both pipes of every board until all are closed.
  for (;;) {
    std::vector<pollfd> fds;
    std::vector<std::pair<Board*, bool>> owners;  // board, is stdout
    for (Board& b : boards) {
      if (b.Out >= 0) fds.push_back({b.Out, POLLIN, 0}), owners.push_back({&b, true});
      if (b.Err >= 0) fds.push_back({b.Err, POLLIN, 0}), owners.push_back({&b, false});
    }
    if (fds.empty()) break;
    if (poll(fds.data(), fds.size(), -1) < 0) continue;  // EINTR: a forwarded Ctrl+C
    for (size_t k = 0; k < fds.size(); ++k) {
      if (!fds[k].revents) continue;
      Board& b = *owners[k].first;
      char buffer[4096];
      const ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
      if (n > 0) {
        if (owners[k].second)
          b.OutText.append(buffer, static_cast<size_t>(n));
        else
          PassOnLines(b, buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[k].fd);
        (owners[k].second ? b.Out : b.Err) = -1;
      }
    }
  }

  int worst = esSuccess;
  nlohmann::json results = nlohmann::json::array();
  for (Board& b : boards) {
    int wstatus = 0;
    if (b.Pid > 0 && waitpid(b.Pid, &wstatus, 0) == b.Pid && WIFEXITED(wstatus)) b.Status = WEXITSTATUS(wstatus);
    if (!b.ErrLine.empty()) PassOnLines(b, "\n", 1);
    nlohmann::json r = nlohmann::json::parse(b.OutText, nullptr, false);
    if (r.is_discarded() || !r.is_object()) r = nlohmann::json::object();
    r["port"] = b.Port;
    r["exit_status"] = b.Status;
    r["outcome"] = OutcomeName(b.Status);
    results.push_back(r);
    worst = WorstStatus(worst, b.Status);
  }
  if (o.Json) {
    std::cout << JsonText(nlohmann::json{{"command", o.Command}, {"boards", results}, {"exit_status", worst}}) << "\n";
    return worst;
  }
  std::printf("%-14s %-10s %-12s %s\n", "port", "board", "outcome", "time");
  for (const nlohmann::json& r : results) {
    const double seconds = r.contains("seconds") && r["seconds"].is_number() ? r["seconds"].get<double>() : 0.0;
    std::printf("%-14s %-10s %-12s %.2f s\n", r["port"].get<std::string>().c_str(), Field(r, "board").c_str(),
                r["outcome"].get<std::string>().c_str(), seconds);
  }
  return worst;
}
