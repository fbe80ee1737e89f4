// The window program as a process, offscreen, on the simulated board: SIGTERM
// or SIGINT ends it within two seconds whatever it is doing, with the board
// reset and the shell's status for the signal, also in command-line
// programming mode (FILE CHIP /F /Q 1), where the chip is then not programmed.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

#include "CliRunner.h"
#include "TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;

// An Intel HEX line of type 0 (or another type) with its checksum.
std::string HexRecord(int address, int type, const std::vector<int>& bytes) {
  int sum = static_cast<int>(bytes.size()) + (address >> 8) + (address & 0xFF) + type;
  char text[16];
  std::snprintf(text, sizeof text, ":%02X%04X%02X", static_cast<int>(bytes.size()), address, type);
  std::string line = text;
  for (int b : bytes) {
    std::snprintf(text, sizeof text, "%02X", b);
    line += text;
    sum += b;
  }
  std::snprintf(text, sizeof text, "%02X\n", (-sum) & 0xFF);
  return line + text;
}

// A 16F84A file: words of ROM, and its configuration word unless it has none.
std::string ChipFile(int romWords, bool withFuses) {
  std::string text;
  for (int word = 0; word < romWords; word += 8) {
    std::vector<int> bytes;
    for (int i = 0; i < 8; ++i) bytes.insert(bytes.end(), {0x00, 0x30});
    text += HexRecord(word * 2, 0, bytes);
  }
  if (withFuses) text += HexRecord(0x400E, 0, {0xF1, 0x3F});
  return text + HexRecord(0, 1, {});
}

class WindowSignals : public ::testing::Test {
 protected:
  // A program directory of its own: the program and the shipped chip list.
  static void SetUpTestSuite() {
    Home = new TempDir;
    std::error_code ec;
    std::filesystem::create_hard_link(QUENZIL_WINDOW, Home->Path + "quenzil", ec);
    if (ec) std::filesystem::copy_file(QUENZIL_WINDOW, Home->Path + "quenzil");
    std::filesystem::copy_file(std::string(QUENZIL_SOURCE_DIR) + "/data/chipinfo.cid", Home->Path + "chipinfo.cid");
  }
  static void TearDownTestSuite() { delete Home; }

  // Waits until the trace holds what pred looks for; false after 30 s.
  bool WaitForTrace(const std::function<bool(const std::string&)>& pred) {
    const auto end = Clock::now() + std::chrono::seconds(30);
    while (!pred(Dir.Read("trace.txt"))) {
      if (Clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  // Sends sig and waits for the end; the status and how long it took. A
  // program that stays is killed after ten seconds, so the test ends.
  static std::pair<int, double> EndWith(CliProcess& p, int sig) {
    const auto sent = Clock::now();
    p.Signal(sig);
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread guard([&] {
      std::unique_lock<std::mutex> lock(mutex);
      if (!ended.wait_for(lock, std::chrono::seconds(10), [&] { return done; })) p.Signal(SIGKILL);
    });
    const CliRun run = p.Wait();
    const double seconds = std::chrono::duration<double>(Clock::now() - sent).count();
    {
      std::lock_guard<std::mutex> lock(mutex);
      done = true;
    }
    ended.notify_one();
    guard.join();
    return {run.Status, seconds};
  }

  CliProcess Start(const std::string& file, std::map<std::string, std::string> env) {
    env["QT_QPA_PLATFORM"] = "offscreen";
    env["QUENZIL_COM1"] = "sim";
    env["QUENZIL_TRACE"] = Dir.Path + "trace.txt";
    std::filesystem::remove(Dir.Path + "trace.txt");
    return CliProcess(Home->Path + "quenzil", {Dir.Write("fw.hex", file), "16F84A", "/F", "/Q", "1"}, env);
  }

  static inline TempDir* Home = nullptr;
  TempDir Dir;
};

// A reset pulse ends with DTR raised again; closing the port only lowers it.
bool HasReset(const std::string& traceAfter) { return traceAfter.find("-- DTR 1") != std::string::npos; }

struct SignalCase {
  int Signal;
  int Status;
};
constexpr SignalCase kSignals[] = {{SIGTERM, 143}, {SIGINT, 130}};

// Programming at line speed, half way through the ROM; and at the greeting,
// while the program waits a second before it programs: the wait is cut
// short, or it and the reset would take more than two seconds.
TEST_F(WindowSignals, ASignalDuringProgrammingResetsTheBoardAndEndsAtOnce) {
  struct Moment {
    const char* Trace;
    int AfterMs;
  };
  for (const Moment& m : {Moment{"-> 07 ", 300}, Moment{"<- 42 ", 0}}) {
    for (const SignalCase& c : kSignals) {
      SCOPED_TRACE(m.Trace);
      CliProcess p = Start(ChipFile(1024, true), {{"QUENZIL_SIM_SPEED", "line"}});
      ASSERT_TRUE(WaitForTrace([&](const std::string& t) { return t.find(m.Trace) != std::string::npos; }));
      std::this_thread::sleep_for(std::chrono::milliseconds(m.AfterMs));
      const size_t before = Dir.Read("trace.txt").size();
      const auto [status, seconds] = EndWith(p, c.Signal);
      EXPECT_EQ(status, c.Status);
      EXPECT_LT(seconds, 2.0);
      const std::string after = Dir.Read("trace.txt").substr(before);
      EXPECT_TRUE(HasReset(after)) << after;
    }
  }
}

// Questions: the erased configuration words before anything runs, and a chip
// that is not blank while the board holds it in programming mode (the
// simulated chip's first word is stuck at 0).
TEST_F(WindowSignals, ASignalAtAnOpenQuestionAnswersItNoAndEndsAtOnce) {
  struct QuestionCase {
    const char* Name;
    bool WithFuses;
    const char* Fault;
    bool BoardBusy;
  };
  for (const QuestionCase& q :
       {QuestionCase{"erased fuses", false, "", false}, QuestionCase{"not blank", true, "stuck:0000", true}}) {
    for (const SignalCase& c : kSignals) {
      SCOPED_TRACE(q.Name);
      CliProcess p = Start(ChipFile(16, q.WithFuses), {{"QUENZIL_SIM_FAULT", q.Fault}});
      // The greeting, and for the blank check its command: the question is
      // up once the trace stands still.
      ASSERT_TRUE(WaitForTrace(
          [&](const std::string& t) { return t.find(q.BoardBusy ? "-> 0F " : "<- 42 ") != std::string::npos; }));
      std::string trace;
      for (std::string last; (trace = Dir.Read("trace.txt")) != last;) {
        last = trace;
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      }
      const auto [status, seconds] = EndWith(p, c.Signal);
      EXPECT_EQ(status, c.Status);
      EXPECT_LT(seconds, 2.0);
      const std::string after = Dir.Read("trace.txt").substr(trace.size());
      // Nothing was written; a board in programming mode is reset.
      EXPECT_EQ(after.find("-> 07 "), std::string::npos) << after;
      EXPECT_EQ(HasReset(after), q.BoardBusy) << after;
    }
  }
}

}  // namespace
