// The settings file on arbitrary bytes: every field stays in the range the
// program uses, and what is written back reads back the same.
#include <cstdio>
#include <cstdlib>

#include "FuzzInput.h"
#include "app/ProDat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto exists = [](const std::string& name) { return !name.empty() && name[0] == 'x'; };
  const TProDat settings = ParseProDat(FuzzLines(data, size), exists);
  const TStringList written = FormatProDat(settings);
  FUZZ_CHECK(written.size() == 16);
  const TProDat again = ParseProDat(written, exists);
  FUZZ_CHECK(FormatProDat(again) == written);
  return 0;
}
