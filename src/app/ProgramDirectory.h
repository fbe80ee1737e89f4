// Where the program keeps its own files (pro.dat, devlist.txt and a chip list
// the user may edit), and where the installed manual is. A build tree or a
// portable copy keeps them beside the program; an installed program keeps
// them in a folder of the user's, because it may not write beside itself.
#pragma once

#include <functional>
#include <optional>
#include <string>

struct TProgramDirectory {
  std::string Dir;    // with a trailing "/"; empty when there is no place to write
  std::string Error;  // why there is none, for the user
};

// What the choice depends on, so it can be made for any file system and user.
struct TProgramDirectoryInputs {
  std::string ExeDir;                                // directory of the program file
  std::optional<std::string> DataHome;               // $XDG_DATA_HOME
  std::optional<std::string> Home;                   // $HOME
  std::function<bool(const std::string&)> Writable;  // can files be made in this directory?
};

// The program file's directory when it holds chipinfo.cid and can be written;
// otherwise DataHome/quenzil (default Home/.local/share/quenzil), created when
// missing and given a copy of the installed chip list when it has none.
TProgramDirectory ChooseProgramDirectory(const TProgramDirectoryInputs& in);

// The same for this process: its environment and the real file system.
TProgramDirectory ProgramDirectoryFor(const std::string& exeDir);

// The chip list that comes with the program: beside it, or in the installed
// data folder ../share/quenzil/ next to bin/. Empty when there is none.
std::string InstalledChipList(const std::string& exeDir);

// The manual's first page: manual/index.html beside the program (build tree)
// or in the installed documentation folder ../share/doc/quenzil/ next to bin/.
// Empty when there is none.
std::string ManualIndex(const std::string& exeDir);
