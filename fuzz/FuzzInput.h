// Helpers shared by the fuzz targets: the input as text lines, and a reader
// that takes small decisions from the front of the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/TextFile.h"

// The input as a file's lines, split as the program splits files it reads.
inline TStringList FuzzLines(const uint8_t* data, size_t size) {
  return SplitLines(std::string(reinterpret_cast<const char*>(data), size));
}

// Takes bytes from the front of the input; once it is used up every byte
// reads 0, so a short input still drives a whole run.
class TFuzzBytes {
 public:
  TFuzzBytes(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
  uint8_t Byte() { return FPos < FSize ? FData[FPos++] : 0; }
  bool Empty() const { return FPos >= FSize; }
  // Up to n bytes, as many as are left.
  std::string Take(size_t n) {
    const size_t k = n < FSize - FPos ? n : FSize - FPos;
    std::string s(reinterpret_cast<const char*>(FData + FPos), k);
    FPos += k;
    return s;
  }

 private:
  const uint8_t* FData;
  size_t FSize;
  size_t FPos = 0;
};

// A broken invariant: stop where the fuzzer and the replay both see it.
#define FUZZ_CHECK(cond)                                                                 \
  do {                                                                                   \
    if (!(cond)) {                                                                       \
      fprintf(stderr, "fuzz invariant failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
      abort();                                                                           \
    }                                                                                    \
  } while (0)
