// The serial port component: owns one port, opens and closes it with the
// line settings, writes and reads bytes, drives RTS and DTR, and raises its
// events on the main thread (a companion TEventThread waits for the port and
// hands each event over synchronously).
//
// Port n is the device the port map names (PortMap.h): a tty, or the
// simulated board made by SimulatedBoard. All calls are for the main thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "serial/LineDevice.h"
#include "serial/MessageFramer.h"
#include "serial/PortMap.h"
#include "serial/TEventThread.h"

class TPlatform;

enum eOpModes { rxNormal, rxMessage };
enum eNotifyErr { neDialog, neEvent, neNone };
enum eModemInSignal { msCts = 0, msDsr = 1, msRlsd = 2 };

// The component's own error codes (system errors are positive errno values).
constexpr int kErrPortNotActive = -1;
constexpr int kErrStringTooLong = -2;

class TSerial {
 public:
  explicit TSerial(TPlatform& platform);
  ~TSerial();
  TSerial(const TSerial&) = delete;
  TSerial& operator=(const TSerial&) = delete;

  // ---- Events, raised on the main thread ----
  std::function<void()> OnRxData;
  std::function<void()> OnTxEmpty;
  std::function<void(const std::string& RxMessage)> OnMessage;
  std::function<void()> OnError;
  std::function<void()> OnBreak;
  std::function<void()> OnRing;
  std::function<void(eModemInSignal Signal, bool SignalState)> OnSignalChange;

  // ---- Wiring by the owner ----
  // Shows the error dialog (an error message with an OK button).
  std::function<void(const std::string& text)> ShowErrorDialog;
  // Makes the simulated board for a "sim" port (see LineDevice.h). The
  // serial code knows no simulator; the controller sets this.
  TLineDeviceFactory SimulatedBoard;
  // When set, every open port writes all it carries to this trace.
  std::shared_ptr<class TTraceLog> Trace;

  // ---- Properties ----
  // Setters of the line settings reopen an open port when the value changes;
  // the queue sizes reopen it even when unchanged.
  int Port() const { return FPort; }
  void SetPort(int value);
  int Baudrate() const { return FSettings.Baudrate; }
  // Only the fifteen standard rates; anything else shows "Baudrate is not
  // valid" and changes nothing.
  void SetBaudrate(int value);
  eParity Parity() const { return FSettings.Parity; }
  void SetParity(eParity value);
  eDataBits DataBits() const { return FSettings.DataBits; }
  void SetDataBits(eDataBits value);
  eStopBits StopBits() const { return FSettings.StopBits; }
  void SetStopBits(eStopBits value);
  uint16_t RxQueueSize() const { return FSettings.RxQueueSize; }
  void SetRxQueueSize(uint16_t value);
  uint16_t TxQueueSize() const { return FSettings.TxQueueSize; }
  void SetTxQueueSize(uint16_t value);
  eFlowControl FlowMode() const { return FSettings.FlowMode; }
  void SetFlowMode(eFlowControl value);
  bool CheckParity() const { return FSettings.CheckParity; }
  void SetCheckParity(bool value);
  // Bytes in the receive / transmit queue; 0 while closed.
  int RxWaiting();
  int TxWaiting();
  eOpModes RxEventMode() const { return FRxEventMode; }
  void SetRxEventMode(eOpModes value) { FRxEventMode = value; }
  char MessageStartChar() const { return FFramer.StartChar; }
  void SetMessageStartChar(char value) { FFramer.StartChar = value; }
  char MessageEndChar() const { return FFramer.EndChar; }
  void SetMessageEndChar(char value) { FFramer.EndChar = value; }
  uint16_t MessageAppendCount() const { return FFramer.AppendCount; }
  void SetMessageAppendCount(uint16_t value) { FFramer.AppendCount = value; }
  eNotifyErr NotifyErrors() const { return FNotifyErrors; }
  void SetNotifyErrors(eNotifyErr value) { FNotifyErrors = value; }
  // The last error: an errno value, or kErrPortNotActive / kErrStringTooLong.
  int ErrorCode() const { return FErrorCode; }
  bool WaitOnTxFull() const { return FWaitOnTxFull; }
  void SetWaitOnTxFull(bool value) { FWaitOnTxFull = value; }
  // Longest wait in ms for a write to be taken by the driver.
  uint32_t Timeout() const { return FTimeout; }
  void SetTimeout(uint32_t value);
  bool WaitTxComplete() const { return FWaitTxComplete; }
  void SetWaitTxComplete(bool value) { FWaitTxComplete = value; }

  // ---- Operations ----
  bool Active() const { return FActive.load(); }
  // Closes the port if open, then opens it again when value is true. Read
  // Active() afterwards to learn whether the open succeeded.
  void SetActive(bool value);
  void WriteByte(uint8_t value);
  void WriteString(const std::string& s);
  // Takes at most one received byte: 1 with the byte, or 0. Never waits.
  int ReadByte(uint8_t& value);
  // Nothing is ever read in the background, so there is no read to abort;
  // bytes already received stay queued.
  void AbortRead();
  // Drops every received byte not yet read, e.g. the rest of an exchange
  // that a reset cut off.
  void DiscardReceived();
  // Line 0 is RTS, 1 is DTR; any other number changes nothing.
  void SetModemLine(int line, bool state);

  // The system's reason for the last failed open, empty after a good one.
  std::string LastErrorText() const { return FLastOpenError; }
  // The device port n names, from the platform's environment and devices.
  TPortTarget MapPort(int port) const;
  // What the open port is ("/dev/ttyUSB0", "sim"), empty while closed.
  std::string DeviceName() const { return FDeviceName; }
  // Why the open port's device stopped working (unplugged), for people;
  // empty while it works. Closing the port clears it.
  std::string DeviceFault() const { return FDeviceFault; }
  // After a fault: opens the port afresh when its device is present again
  // (a USB adapter put back is a new device; the old handle only fails).
  // True when it did. While the device is still gone nothing changes.
  bool ReopenLostDevice();

 private:
  friend class TEventThread;

  void Reopen() { SetActive(Active()); }
  // Stores a changed line setting and reopens an open port with it.
  template <typename T>
  void Change(T& field, T value) {
    if (field == value) return;
    field = value;
    Reopen();
  }
  void Close();
  bool Open();
  int QueueCount(long (TLineDevice::*count)());
  // Reports an errno value (EAGAIN/EINPROGRESS are no error).
  void ReportSystemError(int code, const std::string& text = std::string());
  void ReportComponentError(int code);
  // Waits, letting the main thread's events run, until the transmit queue
  // has room for count bytes.
  void WaitForTxRoom(size_t count);
  bool WriteAll(const uint8_t* data, size_t size);
  // Received data, on the main thread: OnRxData, or the framed messages.
  void RaiseRxEvent();
  // The event thread was woken: re-examine the device now.
  void Wake();
  // The event thread has let go of the device (FThreadBusy false).
  void ThreadIdle();
  std::shared_ptr<TLineDevice> Device() const;

  TPlatform& FPlatform;
  int FPort = 1;
  TLineSettings FSettings;
  eOpModes FRxEventMode = rxNormal;
  eNotifyErr FNotifyErrors = neDialog;
  int FErrorCode = 0;
  bool FWaitOnTxFull = true;
  uint32_t FTimeout = 10000;
  bool FWaitTxComplete = true;
  std::string FLastOpenError;
  std::string FDeviceName;
  std::string FDeviceFault;

  // Shared with the event thread.
  mutable std::mutex FDeviceMutex;  // guards the pointer, not the device
  std::shared_ptr<TLineDevice> FDevice;
  TEventThread::TModemBaseline FBaseline;  // taken at open, with FDevice
  std::atomic<bool> FActive{false};
  std::atomic<bool> FClosing{false};     // a close is under way: hand nothing over
  std::atomic<bool> FThreadBusy{false};  // the event thread may be using the device
  std::mutex FIdleMutex;                 // with FIdle: a close waits for the thread to let go
  std::condition_variable FIdle;
  std::atomic<bool> FInHandler{false};   // a handed-over event runs on the main thread
  std::atomic<bool> FTxPending{false};   // bytes written since the last transmit-empty look
  std::atomic<unsigned> FGeneration{0};  // counts opens and closes
  std::atomic<uint64_t> FRxTaken{0};     // bytes ReadByte has taken, ever
  int FWakeFd = -1;

  TMessageFramer FFramer;
  std::unique_ptr<TEventThread> FEventThread;
};
