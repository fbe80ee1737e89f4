// Runs the quenzil-cli program as a user does: arguments, environment,
// standard input from /dev/null, both outputs captured.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

extern char** environ;

struct CliRun {
  int Status = -1;
  std::string Out;
  std::string Err;
};

class CliProcess {
 public:
  // Starts program with args; env entries are added to a copy of this
  // process's environment from which every QUENZIL_ variable was removed.
  CliProcess(const std::string& program, const std::vector<std::string>& args,
             const std::map<std::string, std::string>& env) {
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "QUENZIL_", 8) != 0) envText.push_back(*e);
    for (const auto& [k, v] : env) envText.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argText = args;
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (std::string& a : argText) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    if (posix_spawn(&FPid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) FPid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    FOut = out[0];
    FErr = err[0];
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
