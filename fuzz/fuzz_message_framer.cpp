// The message framer on arbitrary bytes with arbitrary framing settings:
// every message it cuts starts with the start byte and carries its trailer.
#include <cstdio>
#include <cstdlib>

#include "FuzzInput.h"
#include "serial/MessageFramer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzBytes in(data, size);
  TMessageFramer framer;
  framer.StartChar = static_cast<char>(in.Byte());
  framer.EndChar = static_cast<char>(in.Byte());
  framer.AppendCount = in.Byte() % 8;
  const std::string stream = in.Take(size);
  std::string message;
  size_t total = 0;
  for (char c : stream) {
    if (!framer.Feed(c, message)) continue;
    FUZZ_CHECK(message.size() >= 2u + framer.AppendCount);
    FUZZ_CHECK(message.front() == framer.StartChar);
    FUZZ_CHECK(message[message.size() - 1 - framer.AppendCount] == framer.EndChar);
    total += message.size();
    FUZZ_CHECK(total <= stream.size());
  }
  return 0;
}
