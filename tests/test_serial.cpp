// The serial component on pseudo-terminals and on a software line device.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>

#include <filesystem>
#include <thread>

#include "ManualPlatform.h"
#include "SerialTestKit.h"
#include "TempDir.h"
#include "serial/MessageFramer.h"
#include "serial/TSerial.h"
#include "serial/TraceLog.h"
#include "serial/TtyDevice.h"

namespace {

using Clock = std::chrono::steady_clock;

// duration_cast drops the fraction, so 99.9 ms counts as 99. The steady clock does not jump when
// the system time is set, so the bounds below hold.
long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A component on port 1 = a fresh pseudo-terminal, reporting errors as events.
struct PtySerial : ::testing::Test {
  Pty Line;
  ManualPlatform Platform;
  // Codes in the order OnError reported them. Tests compare the whole vector, so an extra report
  // fails them as much as a missing one.
  std::vector<int> Errors;
  std::vector<std::string> Dialogs;
  std::unique_ptr<TSerial> Serial;

  void SetUp() override {
    ASSERT_FALSE(Line.Path.empty());
    Platform.SerialDeviceList = {Line.Path};
    Serial = std::make_unique<TSerial>(Platform);
    Serial->SetNotifyErrors(neEvent);
    // OnError carries no argument, so the code is read from the component during the call. The raw
    // pointer stays usable while Serial.reset() runs, when the unique_ptr itself already reads
    // null.
    Serial->OnError = [this, s = Serial.get()] { Errors.push_back(s->ErrorCode()); };
    Serial->ShowErrorDialog = [this](const std::string& text) { Dialogs.push_back(text); };
  }
  // Settings go in before the port is opened, so it opens once with 19200 and eight bits. The
  // defaults are 9600 and seven bits, and the tests send bytes such as 0xFF that need the eighth.
  void Open() {
    Serial->SetBaudrate(19200);
    Serial->SetDataBits(d8bit);
    Serial->SetActive(true);
    ASSERT_TRUE(Serial->Active());
    // Pseudo-terminals refuse the modem lines: raising DTR and RTS fails.
    EXPECT_EQ(Errors, (std::vector<int>{ENOTTY, ENOTTY}));
    // Drops the two expected failures, so that later checks on Errors see just what the test
    // itself caused.
    Errors.clear();
  }
};

TEST_F(PtySerial, BytesBothWaysAndEventsOnTheMainThread) {
  Open();
  std::string received;
  std::vector<std::thread::id> handlerThreads;
  // ReadByte gives 1 for a byte taken and 0 when none is left, so the loop empties the queue and
  // ends without waiting.
  Serial->OnRxData = [&] {
    handlerThreads.push_back(std::this_thread::get_id());
    uint8_t c;
    while (Serial->ReadByte(c) == 1) received += static_cast<char>(c);
  };
  // The explicit length keeps the zero bytes; built from the bare literal, the string would stop
  // after "B7".
  ASSERT_TRUE(Line.Send(std::string("B7\x00\xFF\x00", 5)));
  ASSERT_TRUE(Platform.WaitFor([&] { return received.size() == 5; }));
  EXPECT_EQ(received, std::string("B7\x00\xFF\x00", 5));
  // One handler read the whole burst, on the thread that processes messages.
  ASSERT_EQ(handlerThreads.size(), 1u);
  EXPECT_EQ(handlerThreads[0], std::this_thread::get_id());

  // 0x13 and 0x11 are XOFF and XON, and a carriage return is often translated by a terminal; here
  // they must pass as plain data. The byte written next has to follow the string, which makes six.
  Serial->WriteString(std::string("P\x00\x13\x11\r", 5));
  Serial->WriteByte(0xA5);
  EXPECT_EQ(Line.Receive(6), std::string("P\x00\x13\x11\r\xA5", 6));
  EXPECT_TRUE(Errors.empty());
}

TEST_F(PtySerial, LineIsRawWithTheChosenSettings) {
  Open();
  termios t{};
  // The settings belong to the terminal and not to one descriptor, so the test's own slave
  // descriptor shows what the component has set.
  ASSERT_EQ(tcgetattr(Line.Slave, &t), 0);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_FALSE(t.c_cflag & (PARENB | CSTOPB | CRTSCTS));
  EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_FALSE(t.c_iflag & (IXON | IXOFF | ICRNL));
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B19200));

  Serial->SetParity(paMark);
  Serial->SetStopBits(st2bit);
  Serial->SetBaudrate(14400);  // no termios constant: set through termios2
  ASSERT_TRUE(Serial->Active());
  ASSERT_EQ(tcgetattr(Line.Slave, &t), 0);
  // (The pseudo-terminal itself drops PARENB; the rest of mark parity stays.)
  EXPECT_EQ(t.c_cflag & (CMSPAR | PARODD | CSTOPB), static_cast<tcflag_t>(CMSPAR | PARODD | CSTOPB));
  // A setter that changes a value reopens the port, which raises DTR and RTS again and fails again
  // on a pseudo-terminal. The number of ENOTTY reports is therefore left open, but another code
  // among them fails the test.
  EXPECT_EQ(std::count(Errors.begin(), Errors.end(), ENOTTY), static_cast<long>(Errors.size()));
}

TEST_F(PtySerial, ReadByteWithNothingReceivedReturnsAtOnce) {
  Open();
  // A value other than zero beforehand, so the check below proves that ReadByte clears the byte
  // when there is nothing to read.
  uint8_t c = 0x55;
  const auto start = Clock::now();
  EXPECT_EQ(Serial->ReadByte(c), 0);
  EXPECT_LT(MsSince(start), 100);
  EXPECT_EQ(c, 0);
  EXPECT_EQ(Serial->RxWaiting(), 0);
}

TEST_F(PtySerial, StringLongerThanTheTransmitQueueIsRefused) {
  Open();
  // One more than the default transmit queue of 1024. The string is refused whole: the empty
  // Receive shows that not even its first part went out, while exactly 1024 characters pass.
  Serial->WriteString(std::string(1025, 'x'));
  EXPECT_EQ(Errors, std::vector<int>{kErrStringTooLong});
  EXPECT_EQ(Line.Receive(1, 100), "");
  Serial->WriteString(std::string(1024, 'y'));
  EXPECT_EQ(Line.Receive(1024), std::string(1024, 'y'));
}

TEST_F(PtySerial, SecondOpenOfAPortInUseFails) {
  Open();
  // Shares the platform and keeps the default port 1, so it resolves to the same pseudo-terminal
  // that is already open.
  TSerial second(Platform);
  int code = 0;
  second.SetNotifyErrors(neEvent);
  second.OnError = [&] { code = second.ErrorCode(); };
  second.SetActive(true);
  EXPECT_FALSE(second.Active());
  EXPECT_EQ(code, EBUSY);
  EXPECT_NE(second.LastErrorText().find(Line.Path), std::string::npos);
  // Released by the close: the other component gets it now.
  Serial->SetActive(false);
  second.SetActive(true);
  EXPECT_TRUE(second.Active());
}

TEST_F(PtySerial, DestroyingAnOpenComponentClosesThePortAndEndsTheThread) {
  Open();
  Line.Send("unread");  // an event waits for a main thread that never looks
  // Gives the event thread time to see the bytes and start waiting for the main thread; without
  // the pause the destructor might run before there is anything to wait for.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const auto start = Clock::now();
  Serial.reset();
  // The main thread is inside the destructor and cannot process messages, so a destructor that
  // waited for the notification to be handled would hang. The bound catches that.
  EXPECT_LT(MsSince(start), 750);
  TSerial next(Platform);
  next.SetNotifyErrors(neNone);
  next.SetActive(true);
  EXPECT_TRUE(next.Active());
}

TEST_F(PtySerial, CloseWhileTheThreadWaitsForTheMainThreadIsBounded) {
  Open();
  int handled = 0;
  Serial->OnRxData = [&] { ++handled; };
  Line.Send("x");
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const auto start = Clock::now();
  Serial->SetActive(false);
  EXPECT_LT(MsSince(start), 750);
  // Messages are processed twice with a pause between, so that a notification posted late by the
  // event thread would be counted too.
  Platform.ProcessMessages();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  Platform.ProcessMessages();
  EXPECT_EQ(handled, 0);  // the event of a closed port is dropped
}

TEST_F(PtySerial, HandlerMayCloseThePort) {
  Open();
  // The close runs inside the notification itself. If it waited for the handler to finish it would
  // be waiting for itself, which the 500 ms bound would show.
  Serial->OnRxData = [&] { Serial->SetActive(false); };
  Line.Send("x");
  const auto start = Clock::now();
  ASSERT_TRUE(Platform.WaitFor([&] { return !Serial->Active(); }));
  EXPECT_LT(MsSince(start), 500);
}

TEST_F(PtySerial, ModemLinesOfAPseudoTerminalAreReportedAsSystemErrors) {
  Open();
  Serial->SetModemLine(1, false);
  Serial->SetModemLine(7, true);  // no such line: nothing happens
  EXPECT_EQ(Errors, std::vector<int>{ENOTTY});
}

TEST(Serial, MissingDeviceLeavesThePortClosedQuietlyUnderNeEvent) {
  ManualPlatform platform;
  // The number at the end of the variable is the port, and its value replaces the device for that
  // port. Port 3 therefore leads to this path.
  platform.Env["QUENZIL_COM3"] = "/dev/quenzil-no-such-tty";
  TSerial serial(platform);
  int dialogs = 0;
  serial.ShowErrorDialog = [&](const std::string&) { ++dialogs; };
  serial.SetNotifyErrors(neEvent);
  serial.SetPort(3);
  serial.SetActive(true);
  EXPECT_FALSE(serial.Active());
  EXPECT_EQ(dialogs, 0);
  // The code and text are kept even though no OnError handler is set, so a caller can ask for the
  // reason after a quiet failure.
  EXPECT_EQ(serial.ErrorCode(), ENOENT);
  EXPECT_NE(serial.LastErrorText().find("/dev/quenzil-no-such-tty: No such file or directory"), std::string::npos);
}

TEST(Serial, OpenFailuresCarryTheSystemsReasonAndTheFix) {
  int err = 0;
  // /dev/null exists and can be opened, but it is not a terminal, so this reaches the terminal
  // check and not a failure of open itself.
  EXPECT_EQ(TTtyDevice::Open("/dev/null", err), nullptr);
  EXPECT_EQ(err, ENOTTY);
  EXPECT_EQ(DescribeOpenError("/dev/null", ENOTTY), "/dev/null: Inappropriate ioctl for device (not a serial port)");
  EXPECT_EQ(DescribeOpenError("/dev/ttyUSB0", EACCES),
            "/dev/ttyUSB0: Permission denied (the user needs to be in the \"dialout\" group: sudo usermod -aG "
            "dialout $USER, then log in again)");
  EXPECT_EQ(DescribeOpenError("/dev/ttyACM0", EBUSY),
            "/dev/ttyACM0: Device or resource busy (another program is using the port)");
}

TEST(Serial, OperationsOnAClosedPortReportPortNotActive) {
  ManualPlatform platform;
  TSerial serial(platform);
  std::vector<std::string> dialogs;
  serial.ShowErrorDialog = [&](const std::string& text) { dialogs.push_back(text); };
  uint8_t c = 9;
  serial.WriteByte(1);
  serial.WriteString("ab");
  EXPECT_EQ(serial.ReadByte(c), 0);
  serial.AbortRead();
  serial.SetModemLine(1, true);
  // One dialog for each of the five calls above, ReadByte included, which also returns 0.
  EXPECT_EQ(dialogs, std::vector<std::string>(5, "The port is not active"));
  EXPECT_EQ(serial.ErrorCode(), 0);  // the dialog leaves the code alone

  int events = 0;
  serial.SetNotifyErrors(neEvent);
  serial.OnError = [&] { ++events; };
  // The same call under neEvent goes to the handler, and this time ErrorCode does take the value.
  serial.WriteByte(1);
  EXPECT_EQ(events, 1);
  EXPECT_EQ(serial.ErrorCode(), kErrPortNotActive);
  EXPECT_EQ(serial.RxWaiting(), 0);
  EXPECT_EQ(serial.TxWaiting(), 0);
}

TEST(Serial, BaudrateOutsideTheFifteenRatesIsRefused) {
  ManualPlatform platform;
  TSerial serial(platform);
  serial.SetNotifyErrors(neNone);
  std::vector<std::string> dialogs;
  serial.ShowErrorDialog = [&](const std::string& text) { dialogs.push_back(text); };
  // One off a valid rate. It is not rounded: the old 9600 stays, and the dialog appears although
  // notification is set to neNone.
  serial.SetBaudrate(19201);
  EXPECT_EQ(dialogs, std::vector<std::string>{"Baudrate is not valid"});
  EXPECT_EQ(serial.Baudrate(), 9600);
  serial.SetBaudrate(256000);
  EXPECT_EQ(serial.Baudrate(), 256000);
}

// Other tests lean on these values: port 1 for the pseudo-terminal, 1024 for the longest string,
// and 2 and 3 as the message start and end characters.
TEST(Serial, DefaultsAsPublished) {
  ManualPlatform platform;
  TSerial s(platform);
  EXPECT_EQ(s.Port(), 1);
  EXPECT_EQ(s.Baudrate(), 9600);
  EXPECT_EQ(s.Parity(), paNone);
  EXPECT_EQ(s.DataBits(), d7bit);
  EXPECT_EQ(s.StopBits(), st1bit);
  EXPECT_EQ(s.RxQueueSize(), 1024);
  EXPECT_EQ(s.TxQueueSize(), 1024);
  EXPECT_EQ(s.FlowMode(), fcNone);
  EXPECT_TRUE(s.CheckParity());
  EXPECT_EQ(s.RxEventMode(), rxNormal);
  EXPECT_EQ(s.MessageStartChar(), 2);
  EXPECT_EQ(s.MessageEndChar(), 3);
  EXPECT_EQ(s.MessageAppendCount(), 0);
  EXPECT_EQ(s.NotifyErrors(), neDialog);
  EXPECT_EQ(s.ErrorCode(), 0);
  EXPECT_TRUE(s.WaitOnTxFull());
  EXPECT_EQ(s.Timeout(), 10000u);
  EXPECT_TRUE(s.WaitTxComplete());
  EXPECT_FALSE(s.Active());
}

// ---- A software device on a "sim" port ----

struct SimSerial : ::testing::Test {
  ManualPlatform Platform;
  // Shared with the device, so that what it recorded can still be read after the component has
  // destroyed it on a close or reopen.
  std::vector<std::shared_ptr<DeviceRecord>> Records;  // one per device made
  // Replaced whenever the factory runs. It is valid while that device lives, so do not use it
  // after a close until the port has been opened again.
  RecordingDevice* Current = nullptr;                  // the open one, owned by the component
  std::unique_ptr<TSerial> Serial;

  void SetUp() override {
    Platform.Env["QUENZIL_COM2"] = "sim:4";
    Serial = std::make_unique<TSerial>(Platform);
    // Called once per open. The 4 after the colon in "sim:4" arrives as the type, and the plain
    // pointer is taken before ownership passes to the component.
    Serial->SimulatedBoard = [this](int type) {
      EXPECT_EQ(type, 4);
      Records.push_back(std::make_shared<DeviceRecord>());
      auto dev = std::make_unique<RecordingDevice>(Records.back());
      Current = dev.get();
      return dev;
    };
    Serial->SetPort(2);
    Serial->SetActive(true);
    ASSERT_TRUE(Serial->Active());
  }
  std::vector<std::string> Lines(size_t i) const { return Records.at(i)->Lines; }
};

TEST_F(SimSerial, OpenRaisesDtrAndRtsAndSettersReopenOnlyOnChange) {
  ASSERT_EQ(Records.size(), 1u);
  EXPECT_EQ(Lines(0), (std::vector<std::string>{"DTR+", "RTS+"}));
  EXPECT_EQ(Serial->DeviceName(), "sim:4");
  // Port 2 and one stop bit are already in force, so these two calls must not make a second
  // device.
  Serial->SetPort(2);
  Serial->SetStopBits(st1bit);
  EXPECT_EQ(Records.size(), 1u);
  Serial->SetRxQueueSize(1024);  // unchanged, yet reopened
  ASSERT_EQ(Records.size(), 2u);
  // The first record now ends with the lowering of both lines, and the new device starts its own
  // record with raising them.
  EXPECT_EQ(Lines(0), (std::vector<std::string>{"DTR+", "RTS+", "DTR-", "RTS-"}));
  EXPECT_EQ(Lines(1), (std::vector<std::string>{"DTR+", "RTS+"}));
  Serial->SetParity(paEven);
  ASSERT_EQ(Records.size(), 3u);
  EXPECT_EQ(Current->Settings().Parity, paEven);
}

// The board sees its lines drop when the port closes, from the component
// itself, before the device is let go: whatever the device does on its own.
TEST(Serial, ClosingLowersDtrAndRtsBeforeTheDeviceCloses) {
  class NotesLinesAtClose : public RecordingDevice {
   public:
    using RecordingDevice::RecordingDevice;
    // The line states are noted before the base class closes, because its own Close could change
    // them and hide what the component had done.
    void Close() override {
      Record->Lines.push_back(std::string("close with DTR") + (LineState(mlDtr) ? "+" : "-") + " RTS" +
                              (LineState(mlRts) ? "+" : "-"));
      RecordingDevice::Close();
    }
  };
  ManualPlatform platform;
  platform.Env["QUENZIL_COM2"] = "sim:4";
  auto record = std::make_shared<DeviceRecord>();
  TSerial serial(platform);
  serial.SimulatedBoard = [&](int) { return std::make_unique<NotesLinesAtClose>(record); };
  serial.SetPort(2);
  serial.SetActive(true);
  ASSERT_TRUE(serial.Active());
  serial.SetActive(false);
  EXPECT_EQ(record->Lines, (std::vector<std::string>{"DTR+", "RTS+", "DTR-", "RTS-", "close with DTR- RTS-"}));
  EXPECT_EQ(serial.ErrorCode(), 0);
}

TEST_F(SimSerial, ClosedPortStaysClosedWhenASettingChanges) {
  Serial->SetActive(false);
  Serial->SetBaudrate(19200);
  // Changing a setting reopens a port that is open; it must not open one that is closed. The
  // single record proves that no further device was made.
  Serial->SetTxQueueSize(512);
  EXPECT_FALSE(Serial->Active());
  EXPECT_EQ(Records.size(), 1u);
}

TEST_F(SimSerial, AnswerGivenInsideTheWriteArrivesAsAnEvent) {
  // The device answers "PI" while WriteByte is still running, so the answer can be there before
  // the write returns. Written holds just the "P", which keeps the two directions apart.
  Records[0]->Echo = "PI";
  std::string got;
  Serial->OnRxData = [&] {
    uint8_t c;
    while (Serial->ReadByte(c)) got += static_cast<char>(c);
  };
  Serial->WriteByte('P');
  ASSERT_TRUE(Platform.WaitFor([&] { return got == "PI"; }));
  EXPECT_EQ(Records[0]->Written, "P");
}

TEST_F(SimSerial, HandlerThatLeavesBytesHearsAgainOnlyWhenMoreArrive) {
  int events = 0;
  Serial->OnRxData = [&] { ++events; };
  Current->Deliver("ab");
  ASSERT_TRUE(Platform.WaitFor([&] { return events == 1; }));
  // Time for a wrong second event to turn up. The two bytes left unread must not raise one by
  // themselves.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  Platform.ProcessMessages();
  EXPECT_EQ(events, 1);
  Current->Deliver("c");
  ASSERT_TRUE(Platform.WaitFor([&] { return events == 2; }));
  // "ab" was never read, so the new "c" makes three.
  EXPECT_EQ(Serial->RxWaiting(), 3);
}

TEST_F(SimSerial, ByteArrivingWhileTheHandlerRunsRaisesAnotherEvent) {
  std::string got;
  Serial->OnRxData = [&] {
    uint8_t c;
    while (Serial->ReadByte(c)) got += static_cast<char>(c);
    // The read loop has already found the queue empty, yet the notification is still running. If
    // the event thread missed bytes that arrive in this gap, "b" would stay unread and the wait
    // would fail. The condition holds once, so the answer is not repeated.
    if (got == "a") Current->Deliver("b");  // the board answers as the handler ends
  };
  Current->Deliver("a");
  ASSERT_TRUE(Platform.WaitFor([&] { return got == "ab"; }));
}

// The event thread sleeps on the software device's descriptor: it must be
// readable as soon as bytes are there and quiet once they are all read.
TEST(QueuedLineDevice, DescriptorIsReadableWhileBytesWait) {
  RecordingDevice dev(std::make_shared<DeviceRecord>());
  const auto readable = [&] {
    // A timeout of zero makes poll look and return, so the result is the state at this moment.
    pollfd p{dev.PollFd(), POLLIN, 0};
    return poll(&p, 1, 0) == 1;
  };
  EXPECT_FALSE(readable());
  dev.Deliver("ab");
  EXPECT_TRUE(readable());
  uint8_t c = 0;
  ASSERT_EQ(dev.Read(&c, 1), 1);
  // One of two bytes is read and one remains, so the descriptor must not go quiet yet.
  EXPECT_TRUE(readable());
  ASSERT_EQ(dev.Read(&c, 1), 1);
  EXPECT_EQ(dev.RxWaiting(), 0);
  EXPECT_FALSE(readable());
}

// A board answering from its own thread in pieces of one to three bytes, as
// fast as it can, while the handler takes them: every byte arrives, in order,
// and once all are read the device no longer reports any waiting.
TEST_F(SimSerial, PiecesFromAnotherThreadAllArriveInOrder) {
  std::string got;
  Serial->OnRxData = [&] {
    uint8_t c;
    while (Serial->ReadByte(c)) got += static_cast<char>(c);
  };
  std::string sent;
  // The repeating alphabet makes a lost, doubled or swapped piece show up in the comparison of the
  // whole string.
  for (int i = 0; i < 20000; ++i) sent += static_cast<char>('a' + i % 26);
  const auto piece = [](size_t at) { return 1 + at % 3; };
  std::thread board([&] {
    // substr stops at the end of the string: at offset 19999 the step is two, but just the one
    // remaining byte is delivered.
    for (size_t at = 0; at < sent.size(); at += piece(at)) Current->Deliver(sent.substr(at, piece(at)));
  });
  const bool all = Platform.WaitFor([&] { return got.size() >= sent.size(); }, 10000);
  // Joined before the assertion, since a failed ASSERT returns from the test, and destroying a
  // thread that is still joinable ends the program.
  board.join();
  ASSERT_TRUE(all) << got.size() << " of " << sent.size();
  EXPECT_EQ(got, sent);
  EXPECT_TRUE(Platform.WaitFor([&] {
    pollfd p{Current->PollFd(), POLLIN, 0};
    return poll(&p, 1, 0) == 0;
  }));
}

// Closed while a notification waits for the main thread: it never runs, and
// the port opened again hears its own bytes.
TEST_F(SimSerial, CloseWithANotificationPendingDropsItAndTheNextOpenWorks) {
  std::string got;
  int calls = 0;
  Serial->OnRxData = [&] {
    ++calls;
    uint8_t c;
    while (Serial->ReadByte(c)) got += static_cast<char>(c);
  };
  Current->Deliver("old");
  // The event thread hands it over; the main thread does not look yet.
  for (int i = 0; i < 2000 && !Platform.Queue.HasPending(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Makes sure the notification really is queued; otherwise the close below would have nothing to
  // drop and the test would pass without testing it.
  ASSERT_TRUE(Platform.Queue.HasPending());
  Serial->SetActive(false);
  Platform.ProcessMessages();
  EXPECT_EQ(calls, 0);
  Serial->SetActive(true);
  ASSERT_TRUE(Serial->Active());
  // Current is the second device by now. Since got must equal "new" exactly, bytes from the
  // earlier open may not reappear.
  Current->Deliver("new");
  ASSERT_TRUE(Platform.WaitFor([&] { return got == "new"; }));
  EXPECT_EQ(calls, 1);
}

TEST_F(SimSerial, ModemInputChangesArriveInOrder) {
  std::vector<std::string> events;
  Serial->OnSignalChange = [&](eModemInSignal signal, bool state) {
    events.push_back(std::to_string(signal) + (state ? "+" : "-"));
  };
  Serial->OnRing = [&] { events.push_back("ring"); };
  // No bytes are sent here, so a stray receive event would add "rx" and spoil the comparison.
  Serial->OnRxData = [&] {
    uint8_t c;
    while (Serial->ReadByte(c)) events.push_back("rx");
  };
  TModemInputs in;
  // Three inputs rise in one step. Two are reported through OnSignalChange as "0+" and "2+", while
  // the ring comes through OnRing and is last.
  in.Cts = in.Rlsd = in.Ring = true;
  Current->SetModemInputs(in);
  ASSERT_TRUE(Platform.WaitFor([&] { return events.size() == 3; }));
  EXPECT_EQ(events, (std::vector<std::string>{"0+", "2+", "ring"}));
  // Cts and Ring keep their values, so this step must report one change and not repeat the others.
  in.Rlsd = false;
  Current->SetModemInputs(in);
  ASSERT_TRUE(Platform.WaitFor([&] { return events.size() == 4; }));
  EXPECT_EQ(events.back(), "2-");
}

TEST_F(SimSerial, TransmitEmptyFollowsAWrite) {
  int empties = 0;
  Serial->OnTxEmpty = [&] { ++empties; };
  Serial->WriteString("abc");
  ASSERT_TRUE(Platform.WaitFor([&] { return empties == 1; }));
}

TEST_F(SimSerial, MessageModeDeliversFramedMessages) {
  std::vector<std::string> messages;
  Serial->SetRxEventMode(rxMessage);
  Serial->SetMessageAppendCount(2);
  Serial->OnMessage = [&](const std::string& m) { messages.push_back(m); };
  // 0x41 comes before a start byte and is dropped. 0x02 opens the message, 0x03 ends its body,
  // 0x44 and 0x45 are the two appended bytes, and 0x46 is dropped again. RxWaiting falling to 0
  // shows that dropped bytes are consumed too.
  Current->Deliver("\x41\x02\x42\x43\x03\x44\x45\x46");
  ASSERT_TRUE(Platform.WaitFor([&] { return Serial->RxWaiting() == 0 && !messages.empty(); }));
  EXPECT_EQ(messages, std::vector<std::string>{"\x02\x42\x43\x03\x44\x45"});
}

TEST_F(SimSerial, NoSimulatedBoardInTheProgramFailsTheOpen) {
  Serial->SimulatedBoard = nullptr;
  // SetUp left the port open, so this call has to close it and open it again to find the factory
  // gone. The failed attempt leaves the port closed.
  Serial->SetActive(true);
  EXPECT_FALSE(Serial->Active());
  EXPECT_EQ(Serial->LastErrorText(), "sim:4: no simulated board in this program");
}

// ---- Framing ----

TEST(MessageFramer, CutsMessagesAsDocumented) {
  struct Case {
    uint16_t Append;
    std::string Bytes;
    std::vector<std::string> Messages;
  };
  const Case cases[] = {
      // Trailer of two; bytes outside a message are dropped.
      {2, "\x41\x02\x42\x43\x03\x44\x45\x46", {"\x02\x42\x43\x03\x44\x45"}},
      // A start byte drops the unfinished message.
      {0, "\x02\x41\x02\x42\x03", {"\x02\x42\x03"}},
      // Trailer bytes may be start and end bytes.
      {2, "\x02\x03\x02\x03", {"\x02\x03\x02\x03"}},
      // An end byte outside a message is dropped; two messages in a row.
      {0, "\x03\x02x\x03\x02y\x03", {"\x02x\x03", "\x02y\x03"}},
  };
  for (const Case& c : cases) {
    // A fresh framer per case, so that an unfinished message cannot run over into the next one.
    TMessageFramer f;
    f.AppendCount = c.Append;
    std::vector<std::string> got;
    std::string m;
    // Feed takes one byte and returns true on the byte that completes a message, with the message
    // in m. For 02 03 02 03 with two appended bytes, that happens once, on the fourth byte.
    for (char b : c.Bytes)
      if (f.Feed(b, m)) got.push_back(m);
    EXPECT_EQ(got, c.Messages) << "bytes " << ::testing::PrintToString(c.Bytes);
  }
}

}  // namespace

// The trace holds whole firmware images: only its owner reads it, and a
// program started from the window (the IDE) does not inherit it.
TEST(TraceLogFile, IsPrivateAndClosedOnExec) {
  TempDir dir;
  // With no mask the mode given at creation applies in full, so the 0600 below must come from
  // TTraceLog; a strict mask such as 077 would hide a mode that is too open. The mask belongs to
  // the whole process and is therefore put back at once.
  const mode_t old = umask(0);
  std::string error;
  auto fresh = TTraceLog::Open(dir.Path + "trace.txt", error);
  umask(old);
  ASSERT_TRUE(fresh) << error;
  // One left readable by an earlier version becomes private too.
  const std::string older = dir.Write("older.txt", "old");
  // Sets the mode explicitly, because what Write leaves depends on the mask in force.
  chmod(older.c_str(), 0644);
  auto reopened = TTraceLog::Open(older, error);
  ASSERT_TRUE(reopened) << error;
  for (const std::string& path : {dir.Path + "trace.txt", older}) {
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // 07777 takes in the set-id and sticky bits as well, so they have to be clear too.
    EXPECT_EQ(st.st_mode & 07777, 0600u) << path;
    bool found = false;
    // Entries here are links named after the descriptor number. Both logs are still held open, so
    // each path should be the target of one of them.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code ec;
      // A link that cannot be read gives an empty path, which does not match and is skipped.
      if (std::filesystem::read_symlink(entry.path(), ec) != path) continue;
      found = true;
      EXPECT_TRUE(fcntl(std::stoi(entry.path().filename()), F_GETFD) & FD_CLOEXEC) << path;
    }
    // Without this, a path that matched no descriptor would pass with the close-on-exec flag
    // unchecked.
    EXPECT_TRUE(found) << path;
  }
}
