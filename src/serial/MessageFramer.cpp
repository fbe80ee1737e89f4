#include "serial/MessageFramer.h"

bool TMessageFramer::Feed(char c, std::string& message) {
  if (FMsgState == 2) {
    FMsgBuffer += c;
    if (--FMsgTrailerLeft > 0) return false;
    FMsgState = 3;
    message = FMsgBuffer;
    return true;
  }
  if (c == StartChar) {
    FMsgState = 1;
    FMsgBuffer.assign(1, c);
    return false;
  }
  if (c == EndChar) {
    if (FMsgState != 1) return false;
    FMsgBuffer += c;
    FMsgState = 2;
    if (AppendCount == 0) {
      FMsgState = 3;
      message = FMsgBuffer;
      return true;
    }
    FMsgTrailerLeft = AppendCount;
    return false;
  }
  if (FMsgState == 1) FMsgBuffer += c;
  return false;
}
