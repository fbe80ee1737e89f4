// Cuts framed messages out of a byte stream: a start byte, anything, an end
// byte, then AppendCount trailer bytes (which may be any byte, start and end
// bytes included). Bytes outside a message are dropped; a start byte inside
// an unfinished message drops it and begins anew.
#pragma once

#include <cstdint>
#include <string>

class TMessageFramer {
 public:
  char StartChar = 2;
  char EndChar = 3;
  uint16_t AppendCount = 0;

  // Takes one byte; true when it completed a message, which is then in message.
  bool Feed(char c, std::string& message);

 private:
  int FMsgState = 0;  // 0 idle, 1 in body, 2 in trailer, 3 delivered
  std::string FMsgBuffer;
  int FMsgTrailerLeft = 0;
};
