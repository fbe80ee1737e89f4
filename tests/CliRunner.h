// Runs the quenzil-cli program as a user does: arguments, environment,
// standard input from /dev/null or a given text, both outputs captured; or on
// a pseudo-terminal of its own, as from an interactive shell.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

struct CliRun {
  int Status = -1;
  std::string Out;
  std::string Err;
};

// This process's environment without any QUENZIL_ variable, plus env.
inline std::vector<std::string> CliEnvironment(const std::map<std::string, std::string>& env) {
  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "QUENZIL_", 8) != 0) envText.push_back(*e);
  for (const auto& [k, v] : env) envText.push_back(k + "=" + v);
  return envText;
}

// The argument and environment vectors of a program to start.
struct ExecLine {
  ExecLine(const std::string& program, const std::vector<std::string>& args,
           const std::map<std::string, std::string>& env)
      : EnvText(CliEnvironment(env)), ArgText(args) {
    for (std::string& e : EnvText) Envp.push_back(e.data());
    Envp.push_back(nullptr);
    Argv.push_back(const_cast<char*>(program.c_str()));
    for (std::string& a : ArgText) Argv.push_back(a.data());
    Argv.push_back(nullptr);
  }
  std::vector<std::string> EnvText, ArgText;
  std::vector<char*> Envp, Argv;
};

class CliProcess {
 public:
  // Starts program with args; env entries are added to a copy of this
  // process's environment from which every QUENZIL_ variable was removed.
  CliProcess(const std::string& program, const std::vector<std::string>& args,
             const std::map<std::string, std::string>& env, const std::optional<std::string>& input = {}) {
    ExecLine line(program, args, env);

    int out[2], err[2], in[2] = {-1, -1};
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
    if (input && pipe2(in, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input)
      posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    else
      posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    if (posix_spawn(&FPid, program.c_str(), &actions, nullptr, line.Argv.data(), line.Envp.data()) != 0) FPid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    FOut = out[0];
    FErr = err[0];
    if (input) {
      close(in[0]);
      // Small inputs: they fit in the pipe.
      if (write(in[1], input->data(), input->size()) < 0) {
      }
      close(in[1]);
    }
  }

  ~CliProcess() {
    if (FPid > 0 && !FDone) {
      kill(FPid, SIGKILL);
      Wait();
    }
  }

  // Reads output until pred holds for stderr so far; false on time-out.
  bool WaitForErr(const std::function<bool(const std::string&)>& pred, int timeoutMs = 20000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred(FRun.Err)) {
      if (std::chrono::steady_clock::now() > end || !Pump(50)) return pred(FRun.Err);
    }
    return true;
  }
  void Signal(int sig) { kill(FPid, sig); }
  pid_t Pid() const { return FPid; }

  CliRun Wait() {
    while (Pump(-1)) {
    }
    int status = 0;
    if (FPid > 0 && waitpid(FPid, &status, 0) == FPid)
      FRun.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    FDone = true;
    return FRun;
  }

 private:
  // One wait for output; false once both pipes are closed.
  bool Pump(int timeoutMs) {
    pollfd fds[2] = {{FOut, POLLIN, 0}, {FErr, POLLIN, 0}};
    if (FOut < 0 && FErr < 0) return false;
    if (poll(fds, 2, timeoutMs) <= 0) return true;
    for (int i = 0; i < 2; ++i) {
      if (!fds[i].revents) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? FRun.Out : FRun.Err).append(buffer, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        (i == 0 ? FOut : FErr) = -1;
      }
    }
    return true;
  }

  pid_t FPid = -1;
  int FOut = -1;
  int FErr = -1;
  bool FDone = false;
  CliRun FRun;
};

// quenzil-cli on a pseudo-terminal that is its controlling terminal and its
// standard input, output and (unless stderrFile is given) error, columns wide.
class TerminalProcess {
 public:
  TerminalProcess(const std::string& program, const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& env, int columns, const std::string& stderrFile = {}) {
    ExecLine line(program, args, env);
    winsize size{};
    size.ws_row = 24;
    size.ws_col = static_cast<unsigned short>(columns);
    FPid = forkpty(&FMaster, nullptr, nullptr, &size);
    if (FPid == 0) {
      if (!stderrFile.empty()) {
        const int fd = open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDERR_FILENO);
      }
      execve(program.c_str(), line.Argv.data(), line.Envp.data());
      _exit(127);
    }
  }
  ~TerminalProcess() {
    if (FPid > 0 && !FDone) {
      kill(FPid, SIGKILL);
      Wait();
    }
    if (FMaster >= 0) close(FMaster);
  }

  // Reads the terminal until pred holds for all it showed; false on time-out.
  bool WaitFor(const std::function<bool(const std::string&)>& pred, int timeoutMs = 20000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred(Shown)) {
      if (std::chrono::steady_clock::now() > end || !Pump(50)) return pred(Shown);
    }
    return true;
  }
  void Type(const std::string& text) {
    if (write(FMaster, text.data(), text.size()) < 0) {
    }
  }
  pid_t Pid() const { return FPid; }
  int Wait() {
    while (Pump(100)) {
    }
    int status = 0;
    if (FPid > 0 && !FDone && waitpid(FPid, &status, 0) == FPid)
      FStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    FDone = true;
    return FStatus;
  }

  std::string Shown;  // everything the terminal received

 private:
  bool Pump(int timeoutMs) {
    pollfd fd{FMaster, POLLIN, 0};
    const int n = poll(&fd, 1, timeoutMs);
    if (n == 0) {
      // Nothing yet: done only once the program has ended.
      int status = 0;
      if (!FDone && waitpid(FPid, &status, WNOHANG) == FPid) {
        FStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        FDone = true;
      }
      return !FDone;
    }
    char buffer[4096];
    const ssize_t got = read(FMaster, buffer, sizeof buffer);
    if (got <= 0) return false;  // EIO: the program and its children closed the terminal
    Shown.append(buffer, static_cast<size_t>(got));
    return true;
  }

  pid_t FPid = -1;
  int FMaster = -1;
  int FStatus = -1;
  bool FDone = false;
};
