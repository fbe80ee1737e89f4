#include "serial/TraceLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr size_t kBytesPerLine = 16;

std::string Stamp(long long micros) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%6lld.%06lld", micros / 1000000, micros % 1000000);
  return stamp;
}

long long MonotonicMicros() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

class TTracingDevice : public TLineDevice {
 public:
  TTracingDevice(std::unique_ptr<TLineDevice> device, std::shared_ptr<TTraceLog> trace)
      : FDevice(std::move(device)), FTrace(std::move(trace)) {}

  int Configure(const TLineSettings& settings) override {
    FTrace->Note("line " + std::to_string(settings.Baudrate) + " baud");
    return FDevice->Configure(settings);
  }
  int PollFd() const override { return FDevice->PollFd(); }
  long Read(uint8_t* buffer, size_t size) override {
    const long n = FDevice->Read(buffer, size);
    if (n > 0)
      FTrace->Received(buffer, static_cast<size_t>(n));
    else
      FTrace->FlushReceived();
    return n;
  }
  long Write(const uint8_t* data, size_t size) override {
    const long n = FDevice->Write(data, size);
    if (n > 0) FTrace->Sent(data, static_cast<size_t>(n));
    return n;
  }
  int WaitWritable(int timeoutMs) override { return FDevice->WaitWritable(timeoutMs); }
  long RxWaiting() override { return FDevice->RxWaiting(); }
  long TxWaiting() override { return FDevice->TxWaiting(); }
  int SetModemLine(TModemLine line, bool on) override {
    const int err = FDevice->SetModemLine(line, on);
    std::string text = std::string(line == mlDtr ? "DTR " : "RTS ") + (on ? "1" : "0");
    if (err) text += " (" + std::string(std::strerror(err)) + ")";
    FTrace->Note(text);
    return err;
  }
  int ModemInputs(TModemInputs& inputs) override { return FDevice->ModemInputs(inputs); }
  int LineCounters(TLineCounters& counters) override { return FDevice->LineCounters(counters); }
  void Close() override {
    FTrace->FlushReceived();
    FTrace->Note("close");
    FDevice->Close();
  }

 private:
  std::unique_ptr<TLineDevice> FDevice;
  std::shared_ptr<TTraceLog> FTrace;
};

}  // namespace

std::shared_ptr<TTraceLog> TTraceLog::Open(const std::string& path, std::string& error) {
  // The trace holds whole firmware images: readable by the user alone, and
  // not inherited by a program the window starts.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  struct stat st {};
  if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0) fchmod(fd, 0600);
  std::FILE* file = fd < 0 ? nullptr : fdopen(fd, "w");
  if (!file) {
    error = path + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    return nullptr;
  }
  std::shared_ptr<TTraceLog> log(new TTraceLog(file));
  log->Note("trace: seconds on the monotonic clock since this line; -> to the board, <- from it");
  return log;
}

std::shared_ptr<TTraceLog> TTraceLog::CountOnly() { return std::shared_ptr<TTraceLog>(new TTraceLog(nullptr)); }

TTraceLog::TTraceLog(std::FILE* file) : FFile(file), FStart(MonotonicMicros()) {}

TTraceLog::~TTraceLog() {
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FlushReceivedLocked();
  }
  if (FFile) std::fclose(FFile);
}

long long TTraceLog::Now() const { return MonotonicMicros() - FStart; }

std::string TTraceLog::FormatLine(long long micros, const char* direction, const std::string& bytes) {
  std::string hex;
  std::string ascii;
  for (unsigned char c : bytes) {
    char h[4];
    std::snprintf(h, sizeof h, "%02X ", c);
    hex += h;
    ascii += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '.';
  }
  hex.resize(kBytesPerLine * 3, ' ');
  return Stamp(micros) + " " + direction + " " + hex + "|" + ascii + "|";
}

void TTraceLog::WriteLine(const std::string& line) {
  if (!FFile) return;
  std::fputs(line.c_str(), FFile);
  std::fputc('\n', FFile);
  std::fflush(FFile);
}

void TTraceLog::Sent(const uint8_t* data, size_t size) {
  std::lock_guard<std::mutex> lock(FMutex);
  FSent += static_cast<long long>(size);
  FlushReceivedLocked();
  const long long now = Now();
  for (size_t at = 0; at < size; at += kBytesPerLine)
    WriteLine(FormatLine(now, "->",
                         std::string(reinterpret_cast<const char*>(data) + at, std::min(kBytesPerLine, size - at))));
}

void TTraceLog::Received(const uint8_t* data, size_t size) {
  std::lock_guard<std::mutex> lock(FMutex);
  FReceived += static_cast<long long>(size);
  for (size_t i = 0; i < size; ++i) {
    if (FPendingRx.empty()) FPendingRxAt = Now();
    FPendingRx.push_back(static_cast<char>(data[i]));
    if (FPendingRx.size() == kBytesPerLine) FlushReceivedLocked();
  }
}

void TTraceLog::FlushReceived() {
  std::lock_guard<std::mutex> lock(FMutex);
  FlushReceivedLocked();
}

void TTraceLog::FlushReceivedLocked() {
  if (FPendingRx.empty()) return;
  WriteLine(FormatLine(FPendingRxAt, "<-", FPendingRx));
  FPendingRx.clear();
}

void TTraceLog::Note(const std::string& text) {
  std::lock_guard<std::mutex> lock(FMutex);
  FlushReceivedLocked();
  WriteLine(Stamp(Now()) + " -- " + text);
}

std::unique_ptr<TLineDevice> TraceLineDevice(std::unique_ptr<TLineDevice> device, std::shared_ptr<TTraceLog> trace,
                                             const std::string& name) {
  trace->Note("open " + name);
  return std::make_unique<TTracingDevice>(std::move(device), std::move(trace));
}
