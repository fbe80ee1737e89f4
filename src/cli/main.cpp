// quenzil-cli: the programmer board from the command line, for scripts,
// makefiles, CI jobs and production benches.
#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "app/ProgramDirectory.h"
#include "base/FileUtils.h"
#include "cli/CliOptions.h"
#include "cli/ConsoleView.h"
#include "cli/ExitStatus.h"
#include "cli/JsonText.h"
#include "cli/MultiBoard.h"
#include "cli/PollPlatform.h"
#include "cli/Session.h"

namespace {

std::string SelfPath() {
  std::error_code ec;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : path.string();
}

int Run(int argc, char** argv) {
  TCliOptions options;
  if (auto status = ParseCliOptions(argc, argv, options)) return *status;
  const std::string self = SelfPath();
  if (options.Ports.size() > 1) return RunSeveralBoards(options, self);

  // The window's program directory: its chip list and its pro.dat.
  const TProgramDirectory programDir = ProgramDirectoryFor(ExtractFilePath(self));
  if (programDir.Dir.empty()) {
    std::cerr << "quenzil-cli: error: " << programDir.Error << "\n";
    return esFileError;
  }
  PollPlatform::CatchInterrupts();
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
    return Run(argc, argv);
  } catch (const std::filesystem::filesystem_error& e) {
    std::cerr << "quenzil-cli: error: " << ConsoleView::Printable(e.what()) << "\n";
    return esFileError;
  } catch (const std::exception& e) {
    std::cerr << "quenzil-cli: error: " << ConsoleView::Printable(e.what()) << "\n";
    return esFailed;
  }
}
