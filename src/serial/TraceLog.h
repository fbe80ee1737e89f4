// A trace of everything on the line, for bug reports: every byte both ways
// and every change of the modem lines, timestamped on the monotonic clock in
// microseconds, in hex and printable ASCII, flushed line by line so a trace
// survives a crash or a hard stop.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "serial/LineDevice.h"

class TTraceLog {
 public:
  // Opens (truncates) path; null with error set when it cannot be written.
  static std::shared_ptr<TTraceLog> Open(const std::string& path, std::string& error);
  // Counts the bytes and writes nothing.
  static std::shared_ptr<TTraceLog> CountOnly();
  ~TTraceLog();
  TTraceLog(const TTraceLog&) = delete;
  TTraceLog& operator=(const TTraceLog&) = delete;

  // Bytes to the board ("->") and from it ("<-"). Received bytes arrive one
  // at a time; they gather into one line until the host has read all there
  // was (FlushReceived), the direction changes or the line is full.
  void Sent(const uint8_t* data, size_t size);
  void Received(const uint8_t* data, size_t size);
  void FlushReceived();
  // Anything else worth a line: opens, closes, modem lines.
  void Note(const std::string& text);

  // One line of the trace: time, direction, hex and printable ASCII.
  long long BytesSent() const { return FSent.load(); }
  long long BytesReceived() const { return FReceived.load(); }

  static std::string FormatLine(long long micros, const char* direction, const std::string& bytes);

 private:
  explicit TTraceLog(std::FILE* file);
  long long Now() const;
  void WriteLine(const std::string& line);
  void FlushReceivedLocked();

  std::mutex FMutex;
  std::FILE* FFile;
  long long FStart;
  std::string FPendingRx;
  long long FPendingRxAt = 0;
  std::atomic<long long> FSent{0};
  std::atomic<long long> FReceived{0};
};

// A line device that writes all it carries to a trace.
std::unique_ptr<TLineDevice> TraceLineDevice(std::unique_ptr<TLineDevice> device, std::shared_ptr<TTraceLog> trace,
                                             const std::string& name);
