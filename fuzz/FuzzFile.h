// A file of the fuzzer's input, for targets that read as the program does:
// through a path. One file per process, rewritten for every input.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

inline std::string FuzzFilePath(const char* name) {
  return std::string(P_tmpdir) + "/quenzil-" + name + "-" + std::to_string(getpid());
}

inline bool WriteFuzzFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = fwrite(data, 1, size, f) == size;
  return fclose(f) == 0 && ok;
}
