// The byte transport under TSerial. TSerial opens one device per open port:
// a termios tty (TtyDevice.h), or a device made of software such as the
// simulated board (derive it from TQueuedLineDevice, QueuedLineDevice.h).
//
// Threads: the main thread configures, writes and drives the modem lines; the
// serial event thread waits on PollFd() and reads RxWaiting(), TxWaiting(),
// ModemInputs() and LineCounters(), and in message mode also Read(). An
// implementation must take those calls from the two threads at once.
//
// Results are 0 or a positive errno value; counts are >= 0, or -errno.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

enum eParity { paNone, PaOdd, paEven, paMark, paSpace };
enum eDataBits { d7bit, d8bit };
enum eStopBits { st1bit, st2bit };
enum eFlowControl { fcNone, fcRTS_CTS, fcDTR_DSR, fcXON_XOF };

struct TLineSettings {
  int Baudrate = 9600;
  eDataBits DataBits = d7bit;
  eParity Parity = paNone;
  eStopBits StopBits = st1bit;
  eFlowControl FlowMode = fcNone;
  bool CheckParity = true;
  // Requests only: a driver without queue sizes ignores them.
  uint16_t RxQueueSize = 1024;
  uint16_t TxQueueSize = 1024;
};

enum TModemLine { mlRts = 0, mlDtr = 1 };

struct TModemInputs {
  bool Cts = false;
  bool Dsr = false;
  bool Rlsd = false;  // carrier detect
  bool Ring = false;
};

// Running counts of line events kept by the driver; they only grow, so the
// event thread learns of changes that came and went between two looks.
struct TLineCounters {
  uint32_t Cts = 0;
  uint32_t Dsr = 0;
  uint32_t Rlsd = 0;
  uint32_t Ring = 0;
  uint32_t Break = 0;
};

class TLineDevice {
 public:
  virtual ~TLineDevice() = default;

  // Applies the line settings. A software device may ignore them.
  virtual int Configure(const TLineSettings& settings) = 0;

  // A descriptor that poll() reports readable (POLLIN) while received bytes
  // wait, e.g. the tty itself or an eventfd that the device signals.
  virtual int PollFd() const = 0;

  // Takes up to size received bytes; never waits. 0 when none are waiting.
  virtual long Read(uint8_t* buffer, size_t size) = 0;

  // Hands bytes to the transmit queue without waiting: returns how many were
  // taken (possibly fewer than size), or -EAGAIN when there is no room.
  virtual long Write(const uint8_t* data, size_t size) = 0;

  // Waits up to timeoutMs for room in the transmit queue: 0 when there is
  // room, ETIMEDOUT when not. A device that always takes everything returns 0.
  virtual int WaitWritable(int /*timeoutMs*/) { return 0; }

  virtual long RxWaiting() = 0;
  virtual long TxWaiting() = 0;

  // Raises (on) or lowers an output line.
  virtual int SetModemLine(TModemLine line, bool on) = 0;
  virtual int ModemInputs(TModemInputs& inputs) = 0;
  // ENOTSUP where the driver keeps no counts; the event thread then compares
  // ModemInputs() between looks and hears of no breaks.
  virtual int LineCounters(TLineCounters& /*counters*/) { return ENOTSUP; }

  // Lowers DTR and RTS and releases the device (another open may take it).
  // Later calls fail harmlessly; the descriptor stays valid until destruction
  // because the event thread may still be polling it.
  virtual void Close() = 0;
};

// Makes the simulated board for the port map's "sim" / "sim:<type>" target.
// boardType is the <type> given, -1 for plain "sim". Returns null when no
// simulated board is available.
using TLineDeviceFactory = std::function<std::unique_ptr<TLineDevice>(int boardType)>;
