// Pseudo-terminals and a software line device for the serial tests.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "serial/QueuedLineDevice.h"

// A pseudo-terminal: the component opens the slave by its path, the test
// plays the far end on the master.
struct Pty {
  int Master = -1;
  int Slave = -1;  // kept open so the master never sees a hang-up
  std::string Path;

  Pty() {
    char name[256] = {};
    if (openpty(&Master, &Slave, name, nullptr, nullptr) == 0) Path = name;
    fcntl(Master, F_SETFL, fcntl(Master, F_GETFL) | O_NONBLOCK);
  }
  ~Pty() {
    close(Master);
    close(Slave);
  }
  bool Send(const std::string& bytes) const {
    return write(Master, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }
  // What the component sent, waiting up to timeoutMs for want bytes.
  std::string Receive(size_t want, int timeoutMs = 1000) const {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (got.size() < want && std::chrono::steady_clock::now() < deadline) {
      pollfd p{Master, POLLIN, 0};
      if (poll(&p, 1, 10) <= 0) continue;
      char buf[4096];
      const ssize_t n = read(Master, buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }
};

// What the host did to one software device; outlives the device.
struct DeviceRecord {
  std::string Written;
  std::vector<std::string> Lines;  // "DTR+", "RTS-", ...
  // Answered at once from inside each write, as the simulated board does.
  std::string Echo;
};

// A far end in software that records what the host does to it.
class RecordingDevice : public TQueuedLineDevice {
 public:
  explicit RecordingDevice(std::shared_ptr<DeviceRecord> record) : Record(std::move(record)) {}
  std::shared_ptr<DeviceRecord> Record;

 protected:
  void HostWrote(const uint8_t* data, size_t size) override {
    Record->Written.append(reinterpret_cast<const char*>(data), size);
    if (!Record->Echo.empty()) Deliver(Record->Echo);
  }
  void HostSetLine(TModemLine line, bool on) override {
    Record->Lines.push_back(std::string(line == mlDtr ? "DTR" : "RTS") + (on ? "+" : "-"));
  }
};
