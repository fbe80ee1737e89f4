// The serial number file on arbitrary bytes: it is refused with a reason, or
// two chips in a row get two different numbers, and a number used is never
// handed out again.
#include <unistd.h>

#include "FuzzFile.h"
#include "FuzzInput.h"
#include "production/SerialState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = FuzzFilePath("serial");
  if (!WriteFuzzFile(path, data, size)) return 0;
  TSerialState state(path, TSerialSeries{1000, 10});
  uint64_t first = 0, second = 0;
  std::string error;
  if (state.Take(first, error)) {
    FUZZ_CHECK(error.empty());
    if (state.Take(second, error)) FUZZ_CHECK(second != first);
    FUZZ_CHECK(state.Commit(first, error));
    uint64_t third = 0;
    if (state.Take(third, error)) FUZZ_CHECK(third != first);
  } else {
    FUZZ_CHECK(!error.empty());
  }
  unlink((path + ".lock").c_str());
  return 0;
}
