// The serial port component. Stand-in: a port that never opens, until the
// termios implementation lands.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class TPlatform;

class TSerial {
 public:
  explicit TSerial(TPlatform& platform) : FPlatform(platform) {}

  std::function<void()> OnRxData;

  int Port() const { return FPort; }
  void SetPort(int port) { FPort = port; }
  int Baudrate() const { return FBaudrate; }
  void SetBaudrate(int rate) { FBaudrate = rate; }
  bool Active() const { return FActive; }
  void SetActive(bool value) { FActive = value && false; }
  void WriteByte(uint8_t) {}
  void WriteString(const std::string&) {}
  int ReadByte(uint8_t& value) { value = 0; return 0; }
  void AbortRead() {}
  void SetModemLine(int, bool) {}
  // The system's reason for the last failed open, empty when none.
  std::string LastErrorText() const { return std::string(); }

 private:
  TPlatform& FPlatform;
  int FPort = 1;
  int FBaudrate = 9600;
  bool FActive = false;
};
