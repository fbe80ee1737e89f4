// A line device made of software, such as the simulated board. Bytes for the
// host wait in a queue and an eventfd tells the event thread about them. A
// derived class plays the far end: it hears what the host writes and how it
// drives DTR and RTS, and answers with Deliver() - at once from inside
// HostWrote()/HostSetLine(), or later from any thread.
#pragma once

#include <deque>
#include <mutex>
#include <string>

#include "serial/LineDevice.h"

class TQueuedLineDevice : public TLineDevice {
 public:
  TQueuedLineDevice();
  ~TQueuedLineDevice() override;
  TQueuedLineDevice(const TQueuedLineDevice&) = delete;
  TQueuedLineDevice& operator=(const TQueuedLineDevice&) = delete;

  int Configure(const TLineSettings& settings) override;
  int PollFd() const override { return FEventFd; }
  long Read(uint8_t* buffer, size_t size) override;
  long Write(const uint8_t* data, size_t size) override;
  long RxWaiting() override;
  long TxWaiting() override { return 0; }
  int SetModemLine(TModemLine line, bool on) override;
  int ModemInputs(TModemInputs& inputs) override;
  void Close() override;

  // Far end: queue bytes for the host. Any thread.
  void Deliver(const uint8_t* data, size_t size);
  void Deliver(const std::string& bytes) { Deliver(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()); }
  // The output lines as the host drives them (both low until it raises them).
  bool LineState(TModemLine line) const;
  bool IsClosed() const;
  TLineSettings Settings() const;
  // What the far end shows on the host's modem inputs.
  void SetModemInputs(const TModemInputs& inputs);

 protected:
  // Bytes the host wrote, in order; called on the writing thread, no lock held.
  virtual void HostWrote(const uint8_t* data, size_t size) = 0;
  // The host moved an output line (called for every change, not for repeats).
  virtual void HostSetLine(TModemLine /*line*/, bool /*on*/) {}

 private:
  void Signal(bool bytesWaiting);  // lowering: FMutex held

  mutable std::mutex FMutex;
  std::deque<uint8_t> FRx;
  int FEventFd = -1;
  bool FClosed = false;
  bool FDtr = false;
  bool FRts = false;
  TModemInputs FInputs;
  TLineSettings FSettings;
};
