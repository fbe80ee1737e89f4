#include "serial/TtyDevice.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

template <typename F>
auto RetryEintr(F call) {
  for (;;) {
    auto r = call();
    if (r >= 0 || errno != EINTR) return r;
  }
}

speed_t SpeedConstant(int baudrate) {
  switch (baudrate) {
    case 110:
      return B110;
    case 300:
      return B300;
    case 600:
      return B600;
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    default:
      return B0;
  }
}

// USB serial adapters otherwise hold back received bytes for up to 16 ms,
// and the board answers one step at a time. A driver may refuse; that only
// costs speed.
void AskForLowLatency(int fd) {
  serial_struct ss{};
  if (ioctl(fd, TIOCGSERIAL, &ss) != 0) return;
  ss.flags |= ASYNC_LOW_LATENCY;
  ioctl(fd, TIOCSSERIAL, &ss);
}

}  // namespace

std::unique_ptr<TTtyDevice> TTtyDevice::Open(const std::string& path, int& err) {
  // O_NONBLOCK: neither the open nor any read may wait for the line.
  const int fd = RetryEintr([&] { return open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); });
  if (fd < 0) {
    err = errno;
    return nullptr;
  }
  std::unique_ptr<TTtyDevice> dev(new TTtyDevice(fd));
  if (tcgetattr(fd, &dev->FOriginal) != 0) {
    err = errno;
    dev->FClosed = true;
    return nullptr;
  }
  // TIOCEXCL keeps other users out, but not root; the lock also keeps out a
  // second open of our own and every program that locks the same way.
  if (RetryEintr([&] { return flock(fd, LOCK_EX | LOCK_NB); }) != 0) {
    err = errno == EWOULDBLOCK ? EBUSY : errno;
    dev->FClosed = true;
    return nullptr;
  }
  ioctl(fd, TIOCEXCL);
  AskForLowLatency(fd);
  err = 0;
  return dev;
}

TTtyDevice::~TTtyDevice() {
  Close();
  close(FFd);
}

int TTtyDevice::Ioctl(unsigned long request, void* arg) {
  if (FClosed) return EBADF;
  return RetryEintr([&] { return ioctl(FFd, request, arg); }) == 0 ? 0 : errno;
}

int TTtyDevice::Configure(const TLineSettings& s) {
  if (FClosed) return EBADF;
  termios t = FOriginal;
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD | HUPCL;
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  t.c_cflag |= s.DataBits == d7bit ? CS7 : CS8;
  switch (s.Parity) {
    case paNone:
      break;
    case PaOdd:
      t.c_cflag |= PARENB | PARODD;
      break;
    case paEven:
      t.c_cflag |= PARENB;
      break;
    case paMark:
      t.c_cflag |= PARENB | CMSPAR | PARODD;
      break;
    case paSpace:
      t.c_cflag |= PARENB | CMSPAR;
      break;
  }
  if (s.StopBits == st2bit) t.c_cflag |= CSTOPB;
  t.c_iflag &= ~(INPCK | IGNPAR | PARMRK | IXON | IXOFF | IXANY);
  if (s.CheckParity && s.Parity != paNone) t.c_iflag |= INPCK;
  if (s.FlowMode == fcRTS_CTS) t.c_cflag |= CRTSCTS;
  if (s.FlowMode == fcXON_XOF) t.c_iflag |= IXON | IXOFF;
  t.c_cc[VSTART] = 17;
  t.c_cc[VSTOP] = 19;
  // A read returns at once with what has arrived.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  const speed_t speed = SpeedConstant(s.Baudrate);
  if (speed != B0) {
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
  }
  if (RetryEintr([&] { return tcsetattr(FFd, TCSANOW, &t); }) != 0) return errno;
  if (speed == B0) {
    if (int err = SetCustomBaudrate(FFd, s.Baudrate)) return err;
  }
  // termios has no DTR/DSR handshake: the line runs without flow control.
  if (s.FlowMode == fcDTR_DSR) return ENOTSUP;
  return 0;
}

long TTtyDevice::Read(uint8_t* buffer, size_t size) {
  if (FClosed) return -EBADF;
  const ssize_t n = RetryEintr([&] { return read(FFd, buffer, size); });
  if (n >= 0) return n;
  return errno == EAGAIN ? 0 : -errno;
}

long TTtyDevice::Write(const uint8_t* data, size_t size) {
  if (FClosed) return -EBADF;
  const ssize_t n = RetryEintr([&] { return write(FFd, data, size); });
  return n >= 0 ? n : -errno;
}

int TTtyDevice::WaitWritable(int timeoutMs) {
  if (FClosed) return EBADF;
  pollfd p{FFd, POLLOUT, 0};
  const int r = poll(&p, 1, timeoutMs);
  if (r < 0) return errno == EINTR ? 0 : errno;
  if (r == 0) return ETIMEDOUT;
  return (p.revents & (POLLERR | POLLHUP | POLLNVAL)) ? EIO : 0;
}

long TTtyDevice::RxWaiting() {
  int count = 0;
  const int err = Ioctl(FIONREAD, &count);
  return err ? -err : count;
}

long TTtyDevice::TxWaiting() {
  int count = 0;
  const int err = Ioctl(TIOCOUTQ, &count);
  return err ? -err : count;
}

int TTtyDevice::SetModemLine(TModemLine line, bool on) {
  int bits = line == mlDtr ? TIOCM_DTR : TIOCM_RTS;
  return Ioctl(on ? TIOCMBIS : TIOCMBIC, &bits);
}

int TTtyDevice::ModemInputs(TModemInputs& inputs) {
  int bits = 0;
  if (int err = Ioctl(TIOCMGET, &bits)) return err;
  inputs.Cts = bits & TIOCM_CTS;
  inputs.Dsr = bits & TIOCM_DSR;
  inputs.Rlsd = bits & TIOCM_CD;
  inputs.Ring = bits & TIOCM_RI;
  return 0;
}

int TTtyDevice::LineCounters(TLineCounters& counters) {
  serial_icounter_struct c{};
  if (int err = Ioctl(TIOCGICOUNT, &c)) return err;
  counters.Cts = static_cast<uint32_t>(c.cts);
  counters.Dsr = static_cast<uint32_t>(c.dsr);
  counters.Rlsd = static_cast<uint32_t>(c.dcd);
  counters.Ring = static_cast<uint32_t>(c.rng);
  counters.Break = static_cast<uint32_t>(c.brk);
  return 0;
}

void TTtyDevice::Close() {
  if (FClosed.exchange(true)) return;
  int bits = TIOCM_DTR | TIOCM_RTS;
  ioctl(FFd, TIOCMBIC, &bits);
  RetryEintr([&] { return tcsetattr(FFd, TCSANOW, &FOriginal); });
  ioctl(FFd, TIOCNXCL);
  flock(FFd, LOCK_UN);
}

std::string DescribeOpenError(const std::string& path, int err) {
  std::string text = path + ": " + std::strerror(err);
  if (err == EACCES || err == EPERM)
    text += " (the user needs to be in the \"dialout\" group: sudo usermod -aG dialout $USER, then log in again)";
  else if (err == EBUSY)
    text += " (another program is using the port)";
  else if (err == ENOENT || err == ENODEV || err == ENXIO)
    text += " (the device is not connected)";
  else if (err == ENOTTY)
    text += " (not a serial port)";
  return text;
}
