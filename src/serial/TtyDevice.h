// A serial port behind a termios tty: raw mode, the line settings, exclusive
// use, DTR and RTS through TIOCMBIS/TIOCMBIC. Pseudo-terminals work for the
// bytes but refuse the modem-line calls (ENOTTY).
#pragma once

#include <termios.h>

#include <atomic>
#include <memory>
#include <string>

#include "serial/LineDevice.h"

class TTtyDevice : public TLineDevice {
 public:
  // Opens path for this program alone; null with err set (an errno value)
  // when it cannot: missing, no permission, in use, not a tty.
  static std::unique_ptr<TTtyDevice> Open(const std::string& path, int& err);
  ~TTtyDevice() override;

  int Configure(const TLineSettings& settings) override;
  int PollFd() const override { return FFd; }
  long Read(uint8_t* buffer, size_t size) override;
  long Write(const uint8_t* data, size_t size) override;
  int WaitWritable(int timeoutMs) override;
  long RxWaiting() override;
  long TxWaiting() override;
  int SetModemLine(TModemLine line, bool on) override;
  int ModemInputs(TModemInputs& inputs) override;
  int LineCounters(TLineCounters& counters) override;
  void Close() override;

 private:
  explicit TTtyDevice(int fd) : FFd(fd) {}
  int Ioctl(unsigned long request, void* arg);

  int FFd;
  termios FOriginal{};
  std::atomic<bool> FClosed{false};
};

// Sets a speed that termios has no constant for (14400, 56000, ...) through
// termios2. 0 or an errno value.
int SetCustomBaudrate(int fd, int baudrate);

// The system's reason for a failed open of path, for people.
std::string DescribeOpenError(const std::string& path, int err);
