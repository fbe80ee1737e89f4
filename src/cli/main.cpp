// quenzil-cli: the programmer board from the command line, for scripts,
// makefiles, CI jobs and production benches.
#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "app/FileUtils.h"
#include "app/ProgramDirectory.h"
#include "cli/CliOptions.h"
#include "cli/ExitStatus.h"
#include "cli/MultiBoard.h"
#include "cli/PollPlatform.h"
#include "cli/Session.h"

namespace {

std::string SelfPath() {
  std::error_code ec;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : path.string();
}

}  // namespace

int main(int argc, char** argv) {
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
    if (options.Json) std::cout << session.Result.dump(2) << "\n";
  }
  return status;
}
