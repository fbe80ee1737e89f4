// quenzil-cli: the programmer board from the command line, for scripts,
// makefiles, CI jobs and production benches.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "app/ProgramDirectory.h"
#include "base/FileUtils.h"
#include "cli/CliOptions.h"
#include "cli/ConsoleView.h"
#include "cli/DbCommand.h"
#include "cli/ExitStatus.h"
#include "cli/JsonText.h"
#include "cli/MultiBoard.h"
#include "cli/PollPlatform.h"
#include "cli/ReportCommand.h"
#include "cli/Session.h"

namespace {

std::string SelfPath() {
  std::error_code ec;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : path.string();
}

// A board's process ends with the run it belongs to, however that ends.
void EndWithParent() {
  const char* parent = std::getenv("QUENZIL_CLI_PARENT");
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  // The parent may have gone before the line above.
  if (parent && std::to_string(getppid()) != parent) raise(SIGTERM);
}

int Run(int argc, char** argv) {
  TCliOptions options;
  if (auto status = ParseCliOptions(argc, argv, options)) return *status;
  if (options.Command == "db") return RunDbCommand(options);
  PollPlatform::CatchInterrupts();
  if (options.ForParent) EndWithParent();
  if (options.Command == "report") return RunReport(options);
  const std::string self = SelfPath();
  if (options.Ports.size() > 1) return RunSeveralBoards(options, self);

  // The window's program directory: its chip list and its pro.dat.
  const TProgramDirectory programDir = ProgramDirectoryFor(ExtractFilePath(self));
  if (programDir.Dir.empty()) {
    std::cerr << "quenzil-cli: error: " << programDir.Error << "\n";
    return esFileError;
  }
  int status = esSuccess;
  {
    CliSession session(options, programDir.Dir);
    status = session.Run();
    if (options.Json) std::cout << JsonText(session.Result) << "\n";
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Nothing ends in an abort: what was not foreseen is still a message and a
  // status of its kind.
  try {
    const int status = Run(argc, argv);
    // Data and JSON went to standard output: a full disk or a closed pipe is
    // a failure, not a success with nothing written.
    std::cout.flush();
    if (!std::cout || std::fflush(stdout) != 0) {
      std::cerr << "quenzil-cli: error: standard output cannot be written: " << std::strerror(errno) << "\n";
      return std::max<int>(status, esFileError);
    }
    return status;
  } catch (const std::filesystem::filesystem_error& e) {
    std::cerr << "quenzil-cli: error: " << ConsoleView::Printable(e.what()) << "\n";
    return esFileError;
  } catch (const std::exception& e) {
    std::cerr << "quenzil-cli: error: " << ConsoleView::Printable(e.what()) << "\n";
    return esFailed;
  }
}
