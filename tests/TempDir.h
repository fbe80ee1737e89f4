// A temporary directory for a test, removed with everything in it.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "base/VclTypes.h"

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "quenzil-test-XXXXXX").string();
    Path = mkdtemp(tmpl.data());
    Path += "/";
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(Path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(Path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Writes name with exactly the given bytes; returns its full path.
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(Path + name, std::ios::binary);
    out << bytes;
    return Path + name;
  }
  // Writes lines ended by CR LF.
  std::string WriteLines(const std::string& name, const TStringList& lines) const {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return Write(name, text);
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(Path + name); }

  std::string Path;  // with a trailing "/"
};
