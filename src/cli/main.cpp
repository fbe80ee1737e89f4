// quenzil-cli: the programmer board from the command line, for scripts,
// makefiles, CI jobs and production benches.
#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "app/FileUtils.h"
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

// Where chipinfo.cid and pro.dat live: beside the program (a build tree, a
// portable copy), else the per-user folder an installed program uses.
std::string ProgramDir(const std::string& self) {
  const std::string exeDir = ExtractFilePath(self);
  if (FileExists(exeDir + "chipinfo.cid")) return exeDir;
  std::string data;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    data = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home)
    data = std::string(home) + "/.local/share";
  if (!data.empty() && FileExists(data + "/quenzil/chipinfo.cid")) return data + "/quenzil/";
  return exeDir;
}

}  // namespace

int main(int argc, char** argv) {
  TCliOptions options;
  if (auto status = ParseCliOptions(argc, argv, options)) return *status;
  const std::string self = SelfPath();
  if (options.Ports.size() > 1) return RunSeveralBoards(options, self);

  PollPlatform::CatchInterrupts();
  int status = esSuccess;
  {
    CliSession session(options, ProgramDir(self));
    status = session.Run();
    if (options.Json) std::cout << session.Result.dump(2) << "\n";
  }
  return status;
}
