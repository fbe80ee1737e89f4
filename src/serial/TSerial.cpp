#include "serial/TSerial.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "base/TPlatform.h"
#include "serial/TraceLog.h"
#include "serial/TtyDevice.h"

namespace {

// The longest a close waits for the event thread to let go of the device.
constexpr std::chrono::milliseconds kCloseWait{750};

bool IsAcceptedBaudrate(int rate) {
  static const int kRates[] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                               19200, 38400, 56000, 57600, 115200, 128000, 256000};
  return std::find(std::begin(kRates), std::end(kRates), rate) != std::end(kRates);
}

using Clock = std::chrono::steady_clock;

}  // namespace

TSerial::TSerial(TPlatform& platform) : FPlatform(platform), FWakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  FEventThread = std::make_unique<TEventThread>(*this);
}

TSerial::~TSerial() {
  SetActive(false);
  // Nothing more is handed over: the thread ends without the main thread.
  FClosing = true;
  FEventThread.reset();
  if (FWakeFd >= 0) close(FWakeFd);
}

void TSerial::Wake() {
  const uint64_t one = 1;
  if (write(FWakeFd, &one, sizeof one) < 0) {
    // Saturated counter: the thread is woken anyway.
  }
}

void TSerial::ThreadIdle() {
  {
    std::lock_guard<std::mutex> lock(FIdleMutex);
    FThreadBusy = false;
  }
  FIdle.notify_all();
}

std::shared_ptr<TLineDevice> TSerial::Device() const {
  std::lock_guard<std::mutex> lock(FDeviceMutex);
  return FDevice;
}

TPortTarget TSerial::MapPort(int port) const {
  return ResolvePort(port, FPlatform.SerialDevices(),
                     [this](const std::string& name) { return FPlatform.GetEnv(name); });
}

// ---- Properties ----

void TSerial::SetPort(int value) { Change(FPort, value); }

void TSerial::SetBaudrate(int value) {
  if (!IsAcceptedBaudrate(value)) {
    if (ShowErrorDialog) ShowErrorDialog("Baudrate is not valid");
    return;
  }
  Change(FSettings.Baudrate, value);
}

void TSerial::SetParity(eParity value) { Change(FSettings.Parity, value); }

void TSerial::SetDataBits(eDataBits value) { Change(FSettings.DataBits, value); }

void TSerial::SetStopBits(eStopBits value) { Change(FSettings.StopBits, value); }

void TSerial::SetRxQueueSize(uint16_t value) {
  FSettings.RxQueueSize = value;
  Reopen();
}

void TSerial::SetTxQueueSize(uint16_t value) {
  FSettings.TxQueueSize = value;
  Reopen();
}

void TSerial::SetFlowMode(eFlowControl value) { Change(FSettings.FlowMode, value); }

void TSerial::SetCheckParity(bool value) { Change(FSettings.CheckParity, value); }

void TSerial::SetTimeout(uint32_t value) { Change(FTimeout, value); }

int TSerial::RxWaiting() { return QueueCount(&TLineDevice::RxWaiting); }

int TSerial::TxWaiting() { return QueueCount(&TLineDevice::TxWaiting); }

int TSerial::QueueCount(long (TLineDevice::*count)()) {
  std::shared_ptr<TLineDevice> dev = Device();
  if (!dev || !Active()) return 0;
  const long n = ((*dev).*count)();
  if (n < 0) {
    ReportSystemError(static_cast<int>(-n));
    return 0;
  }
  return static_cast<int>(n);
}

// ---- Errors ----

void TSerial::ReportSystemError(int code, const std::string& text) {
  FErrorCode = code;
  // "Still pending" is the normal state of a transfer under way.
  if (code == EAGAIN || code == EINPROGRESS) return;
  // The first sign of a device that went away is kept to tell the user.
  if ((code == EIO || code == ENXIO || code == ENODEV) && FDeviceFault.empty() && !FDeviceName.empty())
    FDeviceFault = FDeviceName + ": " + std::strerror(code) + " (the device was disconnected)";
  if (FNotifyErrors == neDialog) {
    if (ShowErrorDialog) ShowErrorDialog(text.empty() ? std::strerror(code) : text);
  } else if (FNotifyErrors == neEvent) {
    if (OnError) OnError();
  }
}

void TSerial::ReportComponentError(int code) {
  if (FNotifyErrors == neDialog) {
    if (ShowErrorDialog)
      ShowErrorDialog(code == kErrPortNotActive ? "The port is not active" : "String too long for Tx buffer");
  } else if (FNotifyErrors == neEvent && OnError) {
    FErrorCode = code;
    OnError();
  }
}

// ---- Open and close ----

void TSerial::SetActive(bool value) {
  Close();
  if (value) Open();
}

void TSerial::Close() {
  std::shared_ptr<TLineDevice> dev = Device();
  if (!dev) return;
  // Nothing is read or written in the background, so no transfer to abort.
  if (int err = dev->SetModemLine(mlDtr, false)) ReportSystemError(err);
  if (int err = dev->SetModemLine(mlRts, false)) ReportSystemError(err);
  FActive = false;
  FClosing = true;
  {
    std::lock_guard<std::mutex> lock(FDeviceMutex);
    FDevice.reset();
    ++FGeneration;
  }
  Wake();
  dev->Close();
  dev.reset();
  FDeviceName.clear();
  FDeviceFault.clear();
  FTxPending = false;
  // Inside a handed-over event the thread waits for us; it drops the
  // device as soon as the handler returns.
  // Told the moment it lets go: a run that opens and closes the port often
  // (a production bench) does not wait out a fixed step each time.
  if (!FInHandler.load()) {
    std::unique_lock<std::mutex> lock(FIdleMutex);
    FIdle.wait_for(lock, kCloseWait, [this] { return !FThreadBusy.load(); });
  }
  FClosing = false;
}

bool TSerial::ReopenLostDevice() {
  if (!Active() || FDeviceFault.empty()) return false;
  // Mapped again: a device put back may come under another name.
  const TPortTarget target = MapPort(FPort);
  if (target.Kind != TPortTarget::ptDevice || access(target.Path.c_str(), F_OK) != 0) return false;
  Reopen();
  return Active();
}

bool TSerial::Open() {
  const TPortTarget target = MapPort(FPort);
  std::unique_ptr<TLineDevice> dev;
  int err = 0;
  std::string text;
  switch (target.Kind) {
    case TPortTarget::ptDevice:
      dev = TTtyDevice::Open(target.Path, err);
      if (!dev) text = DescribeOpenError(target.Path, err);
      break;
    case TPortTarget::ptSimulated:
      if (SimulatedBoard) dev = SimulatedBoard(target.BoardType);
      if (!dev) {
        err = ENODEV;
        text = target.Name() + ": no simulated board in this program";
      }
      break;
    case TPortTarget::ptNone:
      err = ENOENT;
      text = target.Reason;
      break;
  }
  if (!dev) {
    FLastOpenError = text;
    ReportSystemError(err, text);
    return false;
  }
  FLastOpenError.clear();
  FDeviceName = target.Name();
  if (Trace) dev = TraceLineDevice(std::move(dev), Trace, FDeviceName);
  std::shared_ptr<TLineDevice> shared(std::move(dev));
  FActive = true;
  // Later steps report their failure and leave the port open.
  if (int e = shared->Configure(FSettings)) ReportSystemError(e);
  if (int e = shared->SetModemLine(mlDtr, true)) ReportSystemError(e);
  if (int e = shared->SetModemLine(mlRts, true)) ReportSystemError(e);
  const TEventThread::TModemBaseline baseline = TEventThread::TakeBaseline(*shared);
  {
    std::lock_guard<std::mutex> lock(FDeviceMutex);
    FBaseline = baseline;
    FDevice = std::move(shared);
    ++FGeneration;
  }
  Wake();
  return true;
}

// ---- Transfers ----

void TSerial::WaitForTxRoom(size_t count) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(FTimeout);
  for (;;) {
    if (!Active()) return;
    const long room = static_cast<long>(FSettings.TxQueueSize) - TxWaiting();
    if (room >= static_cast<long>(count) || Clock::now() >= deadline) return;
    // Keep the window alive while the line drains.
    FPlatform.ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool TSerial::WriteAll(const uint8_t* data, size_t size) {
  std::shared_ptr<TLineDevice> dev = Device();
  if (!dev) {
    ReportComponentError(kErrPortNotActive);
    return false;
  }
  const auto deadline = Clock::now() + std::chrono::milliseconds(FTimeout);
  size_t done = 0;
  while (done < size) {
    const long n = dev->Write(data + done, size - done);
    if (n < 0 && n != -EAGAIN) {
      ReportSystemError(static_cast<int>(-n));
      return false;
    }
    if (n > 0) done += static_cast<size_t>(n);
    if (done == size) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Not taken in time: abandoned; what the driver already has goes out.
    if (left <= 0) {
      ReportSystemError(ETIMEDOUT);
      return false;
    }
    if (int err = dev->WaitWritable(static_cast<int>(left))) {
      ReportSystemError(err);
      return false;
    }
  }
  if (OnTxEmpty && !FTxPending.exchange(true)) Wake();
  return true;
}

void TSerial::WriteByte(uint8_t value) {
  if (!Active()) {
    ReportComponentError(kErrPortNotActive);
    return;
  }
  if (FWaitOnTxFull) WaitForTxRoom(1);
  WriteAll(&value, 1);
}

void TSerial::WriteString(const std::string& s) {
  if (!Active()) {
    ReportComponentError(kErrPortNotActive);
    return;
  }
  if (s.size() > FSettings.TxQueueSize) {
    ReportComponentError(kErrStringTooLong);
    return;
  }
  if (FWaitOnTxFull) WaitForTxRoom(s.size());
  WriteAll(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

int TSerial::ReadByte(uint8_t& value) {
  value = 0;
  std::shared_ptr<TLineDevice> dev = Device();
  if (!dev || !Active()) {
    ReportComponentError(kErrPortNotActive);
    return 0;
  }
  const long n = dev->Read(&value, 1);
  if (n < 0) {
    ReportSystemError(static_cast<int>(-n));
    return 0;
  }
  FRxTaken += static_cast<uint64_t>(n);
  return static_cast<int>(n);
}

void TSerial::AbortRead() {
  if (!Active()) ReportComponentError(kErrPortNotActive);
}

void TSerial::DiscardReceived() {
  std::shared_ptr<TLineDevice> dev = Device();
  if (!dev || !Active()) {
    ReportComponentError(kErrPortNotActive);
    return;
  }
  // Read rather than flush: the event thread counts what was taken, and a
  // byte dropped unseen would hide the next arrival from it. Only what is
  // there is read; the bound keeps a device that never stops from holding
  // the main thread.
  uint8_t buffer[256];
  for (int i = 0; i < 256 && dev->RxWaiting() > 0; ++i) {
    const long n = dev->Read(buffer, sizeof buffer);
    if (n < 0) ReportSystemError(static_cast<int>(-n));
    if (n <= 0) return;
    FRxTaken += static_cast<uint64_t>(n);
  }
}

void TSerial::SetModemLine(int line, bool state) {
  std::shared_ptr<TLineDevice> dev = Device();
  if (!dev || !Active()) {
    ReportComponentError(kErrPortNotActive);
    return;
  }
  if (line != mlRts && line != mlDtr) return;
  if (int err = dev->SetModemLine(static_cast<TModemLine>(line), state)) ReportSystemError(err);
}

void TSerial::RaiseRxEvent() {
  if (FRxEventMode == rxNormal) {
    if (OnRxData) OnRxData();
    return;
  }
  if (!OnMessage) return;
  uint8_t c = 0;
  std::string message;
  while (Active() && ReadByte(c) == 1) {
    if (FFramer.Feed(static_cast<char>(c), message)) OnMessage(message);
  }
}
