// quenzil-cli on a production bench, run as a process against the simulated
// board: the checksum of a file, a serial number in each chip read back from
// the board, and a log line for each chip.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>

#include "CliFixture.h"

namespace {

const std::string kHex = std::string(QUENZIL_TEST_DATA) + "/hex/";

// Every data byte of an Intel HEX text by its absolute address.
std::map<long, int> HexBytes(const std::string& text) {
  std::map<long, int> bytes;
  std::istringstream in(text);
  std::string line;
  long base = 0;
  while (std::getline(in, line)) {
    if (line.size() < 11 || line[0] != ':') continue;
    auto byte = [&](size_t i) { return static_cast<int>(std::stol(line.substr(1 + 2 * i, 2), nullptr, 16)); };
    const int count = byte(0), type = byte(3);
    const long address = byte(1) * 256L + byte(2);
    if (type == 4) base = (byte(4) * 256L + byte(5)) << 16;
    if (type != 0) continue;
    for (int i = 0; i < count; ++i) bytes[base + address + i] = byte(4 + i);
  }
  return bytes;
}

// The log's lines after the header, each split at its commas (nothing here
// needs quoting).
std::vector<std::vector<std::string>> LogRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> row;
    std::string field;
    std::istringstream cells(line);
    while (std::getline(cells, field, ',')) row.push_back(field);
    if (!line.empty() && line.back() == ',') row.push_back("");
    rows.push_back(row);
  }
  return rows;
}

enum {
  kTime,
  kPort,
  kBoard,
  kChip,
  kFile,
  kSum,
  kCrc,
  kSerial,
  kOperation,
  kResult,
  kKind,
  kArea,
  kAddress,
  kSeconds,
  kChipSum,
  kChipCrc
};

class Production : public Cli {
 protected:
  // A new chip of the chosen kind in the simulated socket, kept in new.txt.
  std::map<std::string, std::string> NewChip() {
    std::filesystem::remove(Dir.Path + "new.txt");
    return {{"QUENZIL_COM1", "sim"}, {"QUENZIL_SIM_CHIP", Dir.Path + "new.txt"}};
  }
  std::string Log() const { return Dir.Path + "bench.csv"; }
  // Programs a new chip with a serial number from 100, logged to Log().
  std::vector<std::string> Numbered() const {
    return {"-p",    "16F88", "--yes",   "--serial",         "100", "--serial-at", "0x800",
            "--log", Log(),   "program", kHex + "p16f88.hex"};
  }
  // Runs the program; a run still going after a while is killed (status 137).
  CliRun RunWithin(const std::vector<std::string>& args, std::map<std::string, std::string> env, int ms = 20000) {
    CliProcess p(Program(), args, env);
    const auto start = std::chrono::steady_clock::now();
    p.WaitForErr([](const std::string&) { return false; }, ms);
    if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(ms)) p.Signal(SIGKILL);
    return p.Wait();
  }
};

// The checksums other tools give for the file (srecord: see test_production),
// from the file, from every result, and from the chip read back.
TEST_F(Production, SumOfAFileAndOfTheChipThatHoldsIt) {
  CliRun r = Run({"-p", "16F88", "sum", kHex + "p16f88.hex"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out, "checksum 0x9A78  crc32 0x8E9E6AA1\n");
  auto env = NewChip();
  r = Run({"-p", "16F88", "--json", "program", kHex + "p16f88.hex"}, env);
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(nlohmann::json::parse(r.Out)["checksum"], "0x9A78");
  r = Run({"-p", "16F88", "--json", "read", Dir.Path + "back.hex"}, env);
  ASSERT_EQ(r.Status, 0) << r.Err;
  const nlohmann::json j = nlohmann::json::parse(r.Out);
  EXPECT_EQ(j["checksum"], "0x9A78");
  EXPECT_EQ(j["crc32"], "0x8E9E6AA1");
  r = Run({"-p", "16F88", "sum", "-"}, {});
  EXPECT_EQ(r.Status, 3) << "an empty standard input holds nothing";
}

// Each form of serial number on a 12-, 14- and 16-bit chip, as the board
// holds it afterwards.
TEST_F(Production, SerialNumberInEachFormReadBackFromTheChip) {
  struct Case {
    std::string Chip, File, Form, At, Serial, Width;
    long FirstByte;          // where the first cell sits in the read-back file
    int CellBytes;           // bytes per cell in the file
    std::vector<int> Cells;  // what the chip holds from there
  };
  const std::vector<Case> cases = {
      {"12F508", "p12f508.hex", "retlw", "0x1F0", "0x1234", "2", 2 * 0x1F0, 2, {0x812, 0x834}},
      {"16F88", "p16f88.hex", "retlw", "0x800", "1000", "2", 2 * 0x800, 2, {0x3403, 0x34E8}},
      {"16F88", "p16f88.hex", "word", "0x800", "0x123456", "3", 2 * 0x800, 2, {0x48, 0x3456}},
      {"16F88", "p16f88.hex", "eeprom", "0x10", "1000", "2", 2 * (0x2100 + 0x10), 2, {0x03, 0xE8}},
      {"18F452", "p18f452.hex", "retlw", "0x1000", "0xAB", "1", 2 * 0x1000, 2, {0x0CAB}},
      {"18F452", "p18f452.hex", "word", "0x1000", "0x12345678", "4", 2 * 0x1000, 2, {0x1234, 0x5678}},
      {"18F452", "p18f452.hex", "eeprom", "0x20", "0x0102", "2", 0xF00000 + 0x20, 1, {0x01, 0x02}},
  };
  for (const Case& c : cases) {
    const std::string what = c.Chip + " " + c.Form;
    std::filesystem::remove_all(Log());
    std::filesystem::remove_all(Log() + ".serial");
    auto env = NewChip();
    CliRun r = Run({"-p", c.Chip, "--yes", "--serial", c.Serial, "--serial-at", c.At, "--serial-as", c.Form,
                    "--serial-width", c.Width, "--log", Log(), "program", kHex + c.File},
                   env);
    ASSERT_EQ(r.Status, 0) << what << "\n" << r.Err;
    r = Run({"-p", c.Chip, "--yes", "read", "-"}, env);
    ASSERT_EQ(r.Status, 0) << what << "\n" << r.Err;
    const std::map<long, int> bytes = HexBytes(r.Out);
    for (size_t i = 0; i < c.Cells.size(); ++i) {
      const long at = c.FirstByte + static_cast<long>(i) * c.CellBytes;
      const int cell = c.CellBytes == 2 ? bytes.at(at) | bytes.at(at + 1) << 8 : bytes.at(at);
      EXPECT_EQ(cell, c.Cells[i]) << what << " cell " << i;
    }
  }
}

// A bench that stops, even killed in the middle of a chip, goes on with the
// next number: none repeated, none skipped; a failed chip leaves its number
// to the next unless it is burned.
TEST_F(Production, SerialNumbersNeverRepeatOrSkip) {
  const std::vector<std::string> serial = {
      "-p",    "16F88", "--yes",   "--serial",         "100", "--serial-at", "0x800",
      "--log", Log(),   "program", kHex + "p16f88.hex"};
  const auto program = [&](std::map<std::string, std::string> env, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = extra;
    args.insert(args.end(), serial.begin(), serial.end());
    return Run(args, env);
  };
  EXPECT_EQ(program(NewChip()).Status, 0);
  {
    auto env = NewChip();
    env["QUENZIL_SIM_SPEED"] = "line";
    std::vector<std::string> args = {"--verbose"};
    args.insert(args.end(), serial.begin(), serial.end());
    CliProcess p(Program(), args, env);
    ASSERT_TRUE(p.WaitForErr([](const std::string& err) { return err.find("Programming ROM") != std::string::npos; }));
    p.Signal(SIGKILL);
    p.Wait();
  }
  EXPECT_EQ(program(NewChip()).Status, 0);  // gets 101, which the killed run never programmed
  // A write that fails: its number goes to the next chip, or is burned.
  const std::map<std::string, std::string> stuck = {{"QUENZIL_COM1", "sim"}, {"QUENZIL_SIM_FAULT", "stuck:0003"}};
  EXPECT_EQ(program(stuck).Status, 1);
  auto env = NewChip();
  env["QUENZIL_SIM_CHIP"] = Dir.Path + "fourth.txt";
  EXPECT_EQ(program(env).Status, 0);                              // 102
  EXPECT_EQ(program(stuck, {"--serial-burn-failed"}).Status, 1);  // 103, burned
  EXPECT_EQ(program(NewChip()).Status, 0);                        // 104

  std::vector<std::string> serials, results;
  for (const auto& row : LogRows(Dir.Read("bench.csv"))) {
    serials.push_back(row.at(kSerial));
    results.push_back(row.at(kResult));
  }
  EXPECT_EQ(serials, (std::vector<std::string>{"100", "101", "", "102", "103", "104"}));
  EXPECT_EQ(results, (std::vector<std::string>{"ok", "ok", "failed", "ok", "failed", "ok"}));
  // The chip of the fourth run holds 102, and the sums its line gives for it.
  const CliRun back = Run({"-p", "16F88", "read", "-"}, env);
  const std::map<long, int> bytes = HexBytes(back.Out);
  EXPECT_EQ(bytes.at(2 * 0x801), 102);
  const nlohmann::json sums =
      nlohmann::json::parse(Run({"-p", "16F88", "--json", "read", Dir.Path + "back.hex"}, env).Out);
  const std::vector<std::string> fourth = LogRows(Dir.Read("bench.csv")).at(3);
  ASSERT_EQ(fourth.size(), 16u);
  EXPECT_EQ(fourth[kChipSum], sums["checksum"]);
  EXPECT_EQ(fourth[kChipCrc], sums["crc32"]);
  EXPECT_NE(fourth[kChipCrc], fourth[kCrc]);
}

// A serial number that cannot go where it is asked is refused before the
// board is touched.
TEST_F(Production, BadSerialPlacesAreRefused) {
  struct Case {
    std::vector<std::string> Args;
    int Status;
    std::string Said;
  };
  const std::vector<Case> cases = {
      {{"--serial", "1", "--serial-at", "0x1000"}, 2, "--serial-at 0x1000: "},
      {{"--serial", "1", "--serial-at", "0x0000"}, 2, "--serial-at 0x0000: "},
      {{"--serial", "1", "--serial-at", "0xFF", "--serial-as", "eeprom"}, 2, "--serial-at 0xFF: "},
      {{"--serial", "1", "--serial-at", "0x0000", "--serial-overwrite"}, 0, "serial number 1"},
      {{"--serial", "x1", "--serial-at", "0x800"}, 2, "--serial x1: "},
      {{"--serial", "1"}, 2, "--serial and --serial-at go together"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-p", "16F88", "--yes", "--log", Log()};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    args.insert(args.end(), {"program", kHex + "p16f88.hex"});
    const CliRun r = Run(args, NewChip());
    EXPECT_EQ(r.Status, c.Status) << c.Args.back() << "\n" << r.Err;
    EXPECT_NE(r.Err.find(c.Said), std::string::npos) << r.Err;
    if (c.Status != 0) {
      EXPECT_EQ(r.Err.find("Resetting"), std::string::npos) << r.Err;
    }
  }
  EXPECT_EQ(
      Run({"--serial", "1", "--serial-at", "0", "--log", Log(), "-p", "16F88", "verify", kHex + "p16f88.hex"}).Status,
      2);
  EXPECT_EQ(Run({"--serial", "1", "--serial-at", "0x800", "-p", "16F88", "program", kHex + "p16f88.hex"}).Status, 2);
}

// A line for every chip: what it was, and how it failed; several boards
// share the log and the serial numbers; a log that cannot be written stops
// the bench.
TEST_F(Production, LogHasALineForEveryChip) {
  const std::string file = kHex + "p16f88.hex";
  EXPECT_EQ(Run({"-p", "16F88", "--log", Log(), "program", file}, NewChip()).Status, 0);
  // A cell stuck at 0 makes the chip look used: it is erased first.
  EXPECT_EQ(Run({"-p", "16F88", "-e", "--log", Log(), "program", file},
                {{"QUENZIL_COM1", "sim"}, {"QUENZIL_SIM_FAULT", "stuck:0003"}})
                .Status,
            1);
  auto env = NewChip();
  ASSERT_EQ(Run({"-p", "16F88", "program", file}, env).Status, 0);
  EXPECT_EQ(Run({"-p", "16F88", "--no", "--log", Log(), "program", file}, env).Status, 1);
  // A 12-bit chip's file: a chip that differs once the file is taken.
  EXPECT_EQ(Run({"-p", "16F88", "--truncate", "--log", Log(), "verify", kHex + "p12f508.hex"}, env).Status, 1);
  EXPECT_EQ(
      Run({"-p", "16F88", "-P", "7", "--log", Log(), "program", file}, {{"QUENZIL_COM7", "/dev/quenzil-none"}}).Status,
      4);
  // A new chip in each board's socket.
  env = {{"QUENZIL_COM1", "sim"}, {"QUENZIL_COM2", "sim"}, {"QUENZIL_SIM_CHIP", Dir.Path + "gang-%n.txt"}};
  EXPECT_EQ(
      Run({"-p", "16F88", "-P", "1,2", "--serial", "7", "--serial-at", "0x800", "--log", Log(), "program", file}, env)
          .Status,
      0);
  const auto rows = LogRows(Dir.Read("bench.csv"));
  ASSERT_EQ(rows.size(), 7u) << Dir.Read("bench.csv");
  struct Expected {
    std::string Result, Kind, Area;
  };
  const std::vector<Expected> expected = {{"ok", "", ""},
                                          {"failed", "write-failure", "ROM"},
                                          {"failed", "refused", ""},
                                          {"failed", "difference", "ROM"},
                                          {"failed", "no-board", ""},
                                          {"ok", "", ""},
                                          {"ok", "", ""}};
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto& row = rows[i];
    ASSERT_GE(row.size(), 14u) << i;
    EXPECT_TRUE(std::regex_match(row[kTime], std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)")))
        << row[kTime];
    EXPECT_EQ(row[kChip], "16F88");
    EXPECT_EQ(row[kResult], expected[i].Result) << i;
    EXPECT_EQ(row[kKind], expected[i].Kind) << i;
    EXPECT_EQ(row[kArea], expected[i].Area) << i;
  }
  EXPECT_EQ(rows[0][kSum], "0x9A78");
  EXPECT_EQ(rows[0][kOperation], "program");
  EXPECT_EQ(rows[1][kAddress], "0x0003");
  EXPECT_EQ(rows[0][kBoard], "Qelta-A");
  // The two boards, each with its own number.
  EXPECT_EQ(std::set<std::string>({rows[5][kSerial], rows[6][kSerial]}), (std::set<std::string>{"7", "8"}));

  const CliRun r = Run({"-p", "16F88", "--log", "/dev/full", "program", file}, NewChip());
  EXPECT_EQ(r.Status, 3) << r.Err;
  EXPECT_NE(r.Err.find("quenzil-cli: error: the log cannot be written"), std::string::npos) << r.Err;
}

// A run waiting for another process's lock on the number file says who
// holds it and answers Ctrl+C and SIGTERM as any other wait; no number is
// used up by it.
TEST_F(Production, AWaitForTheNumberFileSaysWhoHoldsItAndAnswersSignals) {
  const int holder = open((Log() + ".serial.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  const std::string self = std::to_string(getpid());
  ASSERT_EQ(write(holder, (self + "\n").data(), self.size() + 1), static_cast<ssize_t>(self.size() + 1));
  const std::string says =
      "quenzil-cli: waiting for the serial number file " + Log() + ".serial: process " + self + " holds its lock";
  for (auto [sig, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
    CliProcess p(Program(), Numbered(), NewChip());
    ASSERT_TRUE(p.WaitForErr([&](const std::string& err) { return err.find(says) != std::string::npos; }, 15000))
        << sig;
    p.Signal(sig);
    EXPECT_EQ(p.Wait().Status, status);
  }
  close(holder);
  EXPECT_EQ(Run(Numbered(), NewChip()).Status, 0);
  std::vector<std::string> kinds, serials;
  for (const auto& row : LogRows(Dir.Read("bench.csv"))) {
    kinds.push_back(row.at(kKind));
    serials.push_back(row.at(kSerial));
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"cancelled", "cancelled", ""}));
  EXPECT_EQ(serials, (std::vector<std::string>{"", "", "100"}));
}

// A pipe as the number file or the log is refused at once, and so is a
// number file under the name earlier versions of the window gave it, whose
// numbers would come out again.
TEST_F(Production, NumberFilesAndLogsThatWouldHangOrRepeatAreRefused) {
  const std::string state = "quenzil serial numbers 1\r\nseries 100:1\r\nnext 105\r\n";
  struct Case {
    std::string What;
    std::function<void()> Make;
    std::string Log;
    std::string Said;
  };
  const std::vector<Case> cases = {
      {"number file", [&] { mkfifo((Log() + ".serial").c_str(), 0666); }, Log(),
       "serial numbers: The serial number file " + Log() + ".serial cannot be used: it is a named pipe"},
      {"log", [&] { mkfifo((Dir.Path + "pipe.csv").c_str(), 0666); }, Dir.Path + "pipe.csv",
       "the log cannot be written: Cannot use " + Dir.Path + "pipe.csv as the log: it is a named pipe"},
      {"former name", [&] { Dir.Write("bench.serial", state); }, Log(),
       "serial numbers: The serial numbers of the log " + Log() + " are kept in " + Log() + ".serial, but " + Dir.Path +
           "bench.serial exists"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(Log() + ".serial");
    std::filesystem::remove(Dir.Path + "bench.serial");
    c.Make();
    std::vector<std::string> args = Numbered();
    args[8] = c.Log;
    const CliRun r = RunWithin(args, NewChip());
    EXPECT_EQ(r.Status, 3) << c.What << "\n" << r.Err;
    EXPECT_NE(r.Err.find(c.Said), std::string::npos) << r.Err;
  }
  // Renamed as the message says, the series goes on.
  std::filesystem::remove(Log() + ".serial");
  std::filesystem::rename(Dir.Path + "bench.serial", Log() + ".serial");
  EXPECT_EQ(Run(Numbered(), NewChip()).Status, 0);
  EXPECT_EQ(LogRows(Dir.Read("bench.csv")).back().at(kSerial), "105");
}

}  // namespace
