// Latency of one received byte reaching a handler on the main thread, against
// the bare pseudo-terminal round trip measured in the same run. The ratio is
// what the event thread and its synchronous hand-over cost per reply.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "../tests/ManualPlatform.h"
#include "serial/TSerial.h"

namespace {

struct PtyPair {
  int Master = -1;
  int Slave = -1;
  std::string Path;
  PtyPair() {
    char name[256] = {};
    openpty(&Master, &Slave, name, nullptr, nullptr);
    Path = name;
    termios t{};
    tcgetattr(Slave, &t);
    cfmakeraw(&t);
    tcsetattr(Slave, TCSANOW, &t);
  }
  ~PtyPair() {
    close(Master);
    close(Slave);
  }
};

// Baseline: the byte written on the master is waited for with poll() and read
// on the slave, all on one thread.
void BM_BarePtyByte(benchmark::State& state) {
  PtyPair pty;
  const char byte = 'Y';
  char got;
  for (auto _ : state) {
    if (write(pty.Master, &byte, 1) != 1) state.SkipWithError("write");
    pollfd p{pty.Slave, POLLIN, 0};
    poll(&p, 1, 1000);
    if (read(pty.Slave, &got, 1) != 1) state.SkipWithError("read");
  }
}
BENCHMARK(BM_BarePtyByte)->UseRealTime();

// The same byte through the component: event thread, hand-over, OnRxData on
// the main thread, ReadByte.
void BM_SerialRxEventByte(benchmark::State& state) {
  PtyPair pty;
  ManualPlatform platform;
  platform.SerialDeviceList = {pty.Path};
  TSerial serial(platform);
  serial.SetNotifyErrors(neNone);
  int received = 0;
  serial.OnRxData = [&] {
    uint8_t c;
    while (serial.ReadByte(c) == 1) ++received;
  };
  serial.SetActive(true);
  if (!serial.Active()) state.SkipWithError("open");
  const char byte = 'Y';
  for (auto _ : state) {
    const int before = received;
    if (write(pty.Master, &byte, 1) != 1) state.SkipWithError("write");
    while (received == before) platform.ProcessMessages();
  }
}
BENCHMARK(BM_SerialRxEventByte)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
