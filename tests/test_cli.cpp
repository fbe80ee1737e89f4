// The quenzil-cli program, run as a user runs it, against the simulated board
// (QUENZIL_COM<n>=sim) and pseudo-terminals.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "CliFixture.h"

namespace {

TEST_F(Cli, ReadWritesTheChipToTheFileAndTellsJson) {
  const std::vector<int> rom = Counting(1024, 0x3FFF);
  const CliRun r = Run({"--chip", "PIC16F84A", "--port", "1", "--json", "read", Dir.Path + "out.hex"},
                       SimWith(rom, Counting(64, 0xFF)));
  ASSERT_EQ(r.Status, 0) << r.Err;
  const HexImage image = ReadHex(Dir.Read("out.hex"));
  for (int a = 0; a < 1024; ++a) ASSERT_EQ(image.Words.at(a), rom[a]) << "address " << a;
  // EEPROM bytes sit at word address 0x2100, one byte per word.
  for (int a = 0; a < 64; ++a) ASSERT_EQ(image.Words.at(0x2100 + a), Counting(64, 0xFF)[a]) << "EEPROM " << a;

  const nlohmann::json j = nlohmann::json::parse(r.Out);
  EXPECT_EQ(j["command"], "read");
  EXPECT_EQ(j["outcome"], "success");
  EXPECT_EQ(j["exit_status"], 0);
  EXPECT_EQ(j["chip"], "16F84A");
  EXPECT_EQ(j["board"], "Qelta-A");
  EXPECT_EQ(j["port"], 1);
  EXPECT_GE(j["bytes_from_board"].get<int>(), 2 * 1024 + 64);
  std::set<std::string> phases;
  for (const auto& p : j["phases"]) phases.insert(p["name"].get<std::string>());
  EXPECT_TRUE(phases.count("Reading ROM") && phases.count("Reading EEPROM")) << j["phases"].dump();
}

TEST_F(Cli, TraceHoldsTheGreetingAndTheCommands) {
  const CliRun r =
      Run({"--chip", "16F84A", "--trace", Dir.Path + "trace.txt", "read", Dir.Path + "out.hex"}, SimWith({0x1234}));
  ASSERT_EQ(r.Status, 0) << r.Err;
  const std::string trace = Dir.Read("trace.txt");
  EXPECT_NE(trace.find("-- DTR 0"), std::string::npos) << trace;                                  // the reset
  EXPECT_TRUE(std::regex_search(trace, std::regex(R"(\d+\.\d{6} <- 42 01 +\|B\.\|)"))) << trace;  // the greeting
  EXPECT_TRUE(std::regex_search(trace, std::regex(R"(-> 50 03 04 00 00 40)"))) << trace;          // initialise, sizes
  EXPECT_TRUE(std::regex_search(trace, std::regex(R"(-> 0B )"))) << trace;                        // read ROM
  EXPECT_TRUE(std::regex_search(trace, std::regex(R"(<- 12 34 )"))) << trace;                     // its first word
  EXPECT_TRUE(std::regex_search(trace, std::regex(R"(-> 0C )"))) << trace;                        // read EEPROM
}

// The chip ID question: the simulated chip carries no 16F84A ID.
TEST_F(Cli, QuestionIsAnsweredByTheCommandLineOrStopsTheRun) {
  struct Case {
    std::vector<std::string> Answer;
    int Status;
    bool FileWritten;
  };
  for (const Case& c : {Case{{}, 5, false}, Case{{"--no"}, 1, false}, Case{{"--yes"}, 0, true}}) {
    std::filesystem::remove(Dir.Path + "out.hex");
    std::vector<std::string> args = {"--chip", "16F84A", "--json"};
    args.insert(args.end(), c.Answer.begin(), c.Answer.end());
    args.insert(args.end(), {"read", Dir.Path + "out.hex"});
    const CliRun r = Run(args, SimWith({}, {}, 0x3FFF));
    const std::string answer = c.Answer.empty() ? "none" : c.Answer[0];
    EXPECT_EQ(r.Status, c.Status) << answer << "\n" << r.Err;
    EXPECT_NE(r.Err.find("does not recognise the [16F84A] processor\n\nContinue anyway?"), std::string::npos) << r.Err;
    EXPECT_EQ(Dir.Exists("out.hex"), c.FileWritten) << answer;
    EXPECT_EQ(nlohmann::json::parse(r.Out)["exit_status"], c.Status) << answer;
    if (c.Answer.empty()) {
      EXPECT_NE(r.Err.find("run again with --force (or --yes, --no)"), std::string::npos) << r.Err;
    }
  }
}

TEST_F(Cli, EachKindOfFailureHasItsStatusAndMessage) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const std::string silent = ttyname(slave);
  Dir.Write("bad.hex", "not a HEX file\n");
  Dir.Write("empty.hex", "");
  Dir.Write("end.hex", ":00000001FF\n");
  struct Case {
    std::vector<std::string> Args;
    int Status;
    std::string Message;
  };
  const std::vector<Case> cases = {
      {{"--port", "7", "board"}, 4, "There appears to be a problem accessing the COM Port"},
      {{"--port", "/dev/quenzil-no-such-port", "board"}, 4, "problem accessing the COM Port"},
      {{"--port", silent, "board"}, 4, "Reset failed"},
      {{"--chip", "16F84A", "fuses", Dir.Path + "bad.hex"}, 3, "Error in HEX file"},
      {{"--chip", "16F84A", "fuses", Dir.Path + "missing.hex"}, 3, "missing.hex: no such file"},
      // What a failed build may leave: nothing to program, never a blank chip.
      {{"--chip", "16F84A", "program", Dir.Path + "empty.hex"}, 3, "empty.hex: holds no data record"},
      {{"--chip", "16F84A", "program", Dir.Path + "end.hex"}, 3, "end.hex: holds no data record"},
      // Nothing to compare is no proof that the chip holds the file.
      {{"--chip", "16F84A", "verify", Dir.Path + "empty.hex"}, 3, "empty.hex: holds no data record"},
      {{"--chip", "16F84A", "verify", Dir.Path + "end.hex"}, 3, "end.hex: holds no data record"},
      {{"--chip", "16X999", "read", Dir.Path + "out.hex"}, 2, "chip 16X999 is not in the chip list"},
      {{"--board-type", "9", "board"}, 2, "board-type"},
      {{"read"}, 2, "FILE is required"},
  };
  for (const Case& c : cases) {
    const CliRun r = Run(c.Args, {{"QUENZIL_COM7", "/dev/quenzil-no-such-port"}, {"QUENZIL_COM1", "sim"}});
    EXPECT_EQ(r.Status, c.Status) << c.Args[c.Args.size() - 1] << "\n" << r.Err;
    EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
  }
  close(master);
  close(slave);
}

// A quoted line of a file is shown, but its escape sequences do not reach
// the terminal.
TEST_F(Cli, ControlCharactersOfAFileNeverReachTheTerminal) {
  Dir.Write("esc.hex", ":10\x1b]0;title\x07\x1b[2J00\n");
  const CliRun r = Run({"--chip", "16F84A", "fuses", Dir.Path + "esc.hex"});
  EXPECT_EQ(r.Status, 3);
  EXPECT_NE(r.Err.find(":10?]0;title??[2J00"), std::string::npos) << r.Err;
  EXPECT_EQ(r.Err.find_first_of("\x1b\x07"), std::string::npos);
}

// Ctrl+C, or a SIGTERM from a supervisor, during a read: the board is reset
// and the run ends with the shell's status for that signal.
TEST_F(Cli, CtrlCOrSigtermDuringAReadAtLineSpeedResetsTheBoard) {
  struct Case {
    int Signal;
    int Status;
    const char* Said;
  };
  for (const Case& c : {Case{SIGINT, 130, "cancelled"}, Case{SIGTERM, 143, "terminated"}}) {
    auto env = SimWith({});
    env["QUENZIL_SIM_SPEED"] = "line";
    std::filesystem::remove(Dir.Path + "trace.txt");
    CliProcess p(
        Program(),
        {"--chip", "16F877A", "--yes", "--verbose", "--trace", Dir.Path + "trace.txt", "read", Dir.Path + "out.hex"},
        env);
    ASSERT_TRUE(p.WaitForErr([](const std::string& err) { return err.find("Reading ROM...") != std::string::npos; }));
    p.Signal(c.Signal);
    const CliRun r = p.Wait();
    EXPECT_EQ(r.Status, c.Status) << r.Err;
    EXPECT_NE(r.Err.find(std::string("quenzil-cli: error: ") + c.Said + "; the board was reset\n"), std::string::npos)
        << r.Err;
    EXPECT_EQ(r.Err.find("Ctrl+C again"), c.Signal == SIGTERM ? std::string::npos : r.Err.find("Ctrl+C again"));
    EXPECT_FALSE(Dir.Exists("out.hex"));
    // After the read command: a reset pulse, and the board greets again.
    const std::string trace = Dir.Read("trace.txt");
    const size_t read = trace.find("-> 0B ");
    ASSERT_NE(read, std::string::npos) << trace;
    const size_t reset = trace.find("-- DTR 0", read);
    ASSERT_NE(reset, std::string::npos) << trace;
    EXPECT_NE(trace.find("<- 42 01 ", reset), std::string::npos) << trace;
    EXPECT_EQ(trace.find("Reset failed"), std::string::npos);
    EXPECT_EQ(r.Err.find("Reset failed"), std::string::npos) << r.Err;
  }
}

// A pseudo-terminal with no board behind it: the program waits for a greeting.
TEST_F(Cli, CtrlCGivesThePortItsSettingsBack) {
  for (int interrupts : {1, 2}) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios before{};
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    CliProcess p(Program(), {"--port", ttyname(slave), "--verbose", "board"}, {});
    ASSERT_TRUE(p.WaitForErr([](const std::string& err) { return err.find("Resetting") != std::string::npos; }));
    termios during{};
    tcgetattr(slave, &during);
    EXPECT_NE(during.c_lflag, before.c_lflag);  // raw while the program has it
    // Both while the reset pulse holds the program: the second stops it there.
    for (int i = 0; i < interrupts; ++i) {
      p.Signal(SIGINT);
      usleep(200000);
    }
    const CliRun r = p.Wait();
    if (interrupts == 2) {
      EXPECT_NE(r.Err.find("quenzil-cli: stopped"), std::string::npos) << r.Err;
    }
    EXPECT_EQ(r.Status, 130) << interrupts << "\n" << r.Err;
    termios after{};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag) << interrupts;
    EXPECT_EQ(after.c_iflag, before.c_iflag) << interrupts;
    EXPECT_EQ(after.c_cflag, before.c_cflag) << interrupts;
    EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before)) << interrupts;
    close(master);
    close(slave);
  }
}

TEST_F(Cli, SettingsComeFromProDatWhichStaysUntouched) {
  // Port 2, the 16F84A, board type 1.
  const std::string proDat =
      "2\r\n-1\r\n5\r\n16F84A\r\nT\r\n1\r\nT\r\nF\r\n1\r\nF\r\nF\r\nnone\r\n?\r\n?\r\n?\r\n?\r\n";
  std::ofstream(Home->Path + "pro.dat", std::ios::binary) << proDat;
  auto env = SimWith({0x0ABC});
  env["QUENZIL_COM2"] = "sim";
  env.erase("QUENZIL_COM1");
  const CliRun r = Run({"--json", "read", Dir.Path + "out.hex"}, env);
  std::ifstream in(Home->Path + "pro.dat", std::ios::binary);
  const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(Home->Path + "pro.dat");
  ASSERT_EQ(r.Status, 0) << r.Err;
  const nlohmann::json j = nlohmann::json::parse(r.Out);
  EXPECT_EQ(j["port"], 2);
  EXPECT_EQ(j["chip"], "16F84A");
  // Nobody named a chip: the run says which it took.
  EXPECT_NE(r.Err.find("quenzil-cli: using chip 16F84A, the window's last chip"), std::string::npos) << r.Err;
  EXPECT_EQ(ReadHex(Dir.Read("out.hex")).Words.at(0), 0x0ABC);
  EXPECT_EQ(after, proDat);
}

TEST_F(Cli, SeveralBoardsGiveATableAndTheWorstStatus) {
  const CliRun r = Run({"--port", "1,7,3", "board"},
                       {{"QUENZIL_COM1", "sim"}, {"QUENZIL_COM3", "sim:2"}, {"QUENZIL_COM7", "/dev/quenzil-none"}});
  EXPECT_EQ(r.Status, 4) << r.Out << r.Err;
  EXPECT_TRUE(std::regex_search(r.Out, std::regex(R"(\n1 +Qelta-A +success +[0-9.]+ s\n)"))) << r.Out;
  EXPECT_TRUE(std::regex_search(r.Out, std::regex(R"(\n7 +- +board-error +[0-9.]+ s\n)"))) << r.Out;
  EXPECT_TRUE(std::regex_search(r.Out, std::regex(R"(\n3 +Quenzil +success)"))) << r.Out;
  EXPECT_NE(r.Err.find("[7] error: There appears to be a problem accessing the COM Port"), std::string::npos) << r.Err;
}

TEST_F(Cli, OfflineCommandsListChipsPortsAndFuses) {
  CliRun r = Run({"chips", "pic16f87*"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Out,
            "16F87\n16F870\n16F871\n16F872\n16F873\n16F873A\n16F874\n16F874A\n16F876\n16F876A\n16F877\n16F877A\n");
  r = Run({"ports"}, {{"QUENZIL_COM2", "sim:3"}});
  EXPECT_NE(r.Out.find("2  sim:3\n"), std::string::npos) << r.Out;
  r = Run({"--chip", "16F88", "fuses", std::string(QUENZIL_TEST_DATA) + "/hex/p16f88.hex"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_TRUE(std::regex_search(r.Out, std::regex(R"(^word 1: [0-9A-F]{4}\nword 2: [0-9A-F]{4}\n)"))) << r.Out;
  EXPECT_TRUE(std::regex_search(r.Out, std::regex(R"(\nWDTE: \w+)"))) << r.Out;
}

TEST_F(Cli, ProgramThenVerifyThenReadBackGivesTheFile) {
  const std::string file = std::string(QUENZIL_TEST_DATA) + "/hex/p16f88.hex";
  auto env = SimWith({});
  CliRun r = Run({"--chip", "16F88", "--yes", "--json", "program", file}, env);
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Err.find("Programming complete"), std::string::npos) << r.Err;
  EXPECT_EQ(nlohmann::json::parse(r.Out)["outcome"], "success");
  r = Run({"--chip", "16F88", "--yes", "verify", file}, env);
  EXPECT_EQ(r.Status, 0) << r.Err;
  r = Run({"--chip", "16F88", "--yes", "read", Dir.Path + "back.hex"}, env);
  ASSERT_EQ(r.Status, 0) << r.Err;
  std::ifstream in(file);
  const HexImage written = ReadHex(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  const HexImage back = ReadHex(Dir.Read("back.hex"));
  ASSERT_FALSE(written.Words.empty());
  for (const auto& [address, word] : written.Words) EXPECT_EQ(back.Words.at(address), word) << "address " << address;
}

// An 18F452 programmed with a small file: the verify pass reads back what was
// written, the whole chip with --verify-all or when the blank check is
// ignored. A word the erase left beyond the file fails the run there.
TEST_F(Cli, ProgrammingAnEighteenFReadsBackTheWordsWrittenOrTheWholeChip) {
  const std::string file = std::string(QUENZIL_TEST_DATA) + "/hex/p18f452.hex";
  struct Case {
    const char* what;
    std::vector<std::string> options;
    bool strayWord;  // 0x0000 at word 0x3000, in a chip whose erase does not take
    int status;
    bool wholeChip;
  };
  const Case cases[] = {
      {"the words written", {}, false, 0, false},
      {"--verify-all", {"--verify-all"}, false, 0, true},
      {"--verify-written after --verify-all", {"--verify-all", "--verify-written"}, false, 0, false},
      {"stray word, --ignore-blank-check", {"--ignore-blank-check"}, true, 1, true},
      {"stray word, --erase --verify-all", {"--erase", "--verify-all"}, true, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int> rom(0x4000, 0xFFFF);
    if (c.strayWord) rom[0x3000] = 0x0000;
    auto env = SimWith(rom, std::vector<int>(256, 0xFF), 0x0400);
    if (c.strayWord) Dir.Write("chip.txt", Dir.Read("chip.txt") + "flash 0\n");
    std::vector<std::string> args = {"--chip", "18F452", "--yes", "--json"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"program", file});
    const CliRun r = Run(args, env);
    ASSERT_EQ(r.Status, c.status) << r.Err;
    const nlohmann::json j = nlohmann::json::parse(r.Out);
    if (c.strayWord) {
      EXPECT_NE(r.Err.find("ROM error at 0x3000\n\nGood 0xFFFF\nBad 0x0000"), std::string::npos) << r.Err;
      EXPECT_EQ(j["outcome"], "failed") << j.dump();
    } else {
      EXPECT_NE(r.Err.find("Programming complete"), std::string::npos) << r.Err;
    }
    // Programming and the blank check alone move under 8 KB from the board;
    // a whole read adds 32 KB.
    EXPECT_EQ(j["bytes_from_board"].get<int>() > 0x8000, c.wholeChip) << j["bytes_from_board"];
  }
}

TEST_F(Cli, VerifyPassesOnTheSameChipAndNamesTheFirstDifference) {
  std::vector<int> rom = Counting(1024, 0x3FFF);
  auto env = SimWith(rom, Counting(64, 0xFF));
  ASSERT_EQ(Run({"--chip", "16F84A", "read", Dir.Path + "chip.hex"}, env).Status, 0);
  CliRun r = Run({"--chip", "16F84A", "--json", "verify", Dir.Path + "chip.hex"}, env);
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Err.find("Data verified"), std::string::npos) << r.Err;
  EXPECT_EQ(nlohmann::json::parse(r.Out)["outcome"], "success");

  rom[0x1F] ^= 0x0100;
  env = SimWith(rom, Counting(64, 0xFF));
  r = Run({"--chip", "16F84A", "--json", "verify", Dir.Path + "chip.hex"}, env);
  EXPECT_EQ(r.Status, 1) << r.Err;
  char expected[80];
  std::snprintf(expected, sizeof expected, "error: ROM error at 0x001F\n\nGood 0x%04X\nBad 0x%04X\n",
                rom[0x1F] ^ 0x0100, rom[0x1F]);
  EXPECT_NE(r.Err.find(expected), std::string::npos) << r.Err;
  const nlohmann::json j = nlohmann::json::parse(r.Out);
  EXPECT_EQ(j["outcome"], "failed");
  EXPECT_EQ(j["message"].get<std::string>().rfind("ROM error at 0x001F", 0), 0u) << j.dump();
  EXPECT_EQ(j["failure"], "difference");
  EXPECT_EQ(j["area"], "ROM");
  EXPECT_EQ(j["address"], 0x1F);
  EXPECT_EQ(j["expected"], rom[0x1F] ^ 0x0100);
  EXPECT_EQ(j["found"], rom[0x1F]);
  // The run ends with one line saying what failed, where.
  char summary[120];
  std::snprintf(summary, sizeof summary,
                "\nquenzil-cli: error: verify failed: ROM at 0x001F: expected 0x%04X, found 0x%04X\n",
                rom[0x1F] ^ 0x0100, rom[0x1F]);
  EXPECT_TRUE(r.Err.size() > strlen(summary) &&
              r.Err.compare(r.Err.size() - strlen(summary), std::string::npos, summary) == 0)
      << r.Err;

  // Several boards: each result has the same fields as one board's.
  env["QUENZIL_COM2"] = "sim";
  r = Run({"-p", "16F84A", "-P", "1,2", "--json", "verify", Dir.Path + "chip.hex"}, env);
  EXPECT_EQ(r.Status, 1) << r.Err;
  const nlohmann::json gang = nlohmann::json::parse(r.Out);
  ASSERT_EQ(gang["boards"].size(), 2u) << r.Out;
  for (const auto& board : gang["boards"]) {
    for (const auto& [key, value] : j.items()) EXPECT_TRUE(board.contains(key)) << key;
    EXPECT_TRUE(board["port"].is_number()) << board.dump();
  }
  EXPECT_EQ(gang["boards"][1]["address"], 0x1F);
  EXPECT_EQ(gang["boards"][1]["port"], 2);
}

// A configuration word that differs is named as the message names it, with
// the value the file wants and the value the chip holds.
TEST_F(Cli, VerifyNamesAConfigurationWordThatDiffers) {
  struct Case {
    const char* Chip;
    const char* File;
    int Address;
  };
  for (const Case& c : {Case{"16F88", "p16f88.hex", 0x2007}, Case{"18F452", "p18f452.hex", 0x300000}}) {
    const std::string file = std::string(QUENZIL_TEST_DATA) + "/hex/" + c.File;
    auto env = SimWith({});
    ASSERT_EQ(Run({"-p", c.Chip, "--yes", "program", file}, env).Status, 0) << c.Chip;
    // The chip's first configuration word, one bit changed.
    std::string chip = Dir.Read("chip.txt");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(chip, m, std::regex("\nconfig ([0-9a-f]+)"))) << chip;
    char changed[16];
    std::snprintf(changed, sizeof changed, "%x", std::stoi(m[1].str(), nullptr, 16) ^ 0x0004);
    Dir.Write("chip.txt", m.prefix().str() + "\nconfig " + changed + m.suffix().str());

    const CliRun r = Run({"-p", c.Chip, "--yes", "--json", "verify", file}, env);
    EXPECT_EQ(r.Status, 1) << c.Chip << "\n" << r.Err;
    ASSERT_TRUE(std::regex_search(
        r.Err, m, std::regex(R"(Fuse error 0x([0-9A-F]+)\n\nGood 0x([0-9A-F]{4})\nBad 0x([0-9A-F]{4}))")))
        << r.Err;
    EXPECT_EQ(std::stoi(m[1].str(), nullptr, 16), c.Address) << r.Err;
    const nlohmann::json j = nlohmann::json::parse(r.Out);
    EXPECT_EQ(j["area"], "configuration") << j.dump();
    EXPECT_EQ(j["address"], c.Address) << j.dump();
    EXPECT_EQ(j["expected"], std::stoi(m[2].str(), nullptr, 16)) << j.dump();
    EXPECT_EQ(j["found"], std::stoi(m[3].str(), nullptr, 16)) << j.dump();
    EXPECT_NE(r.Err.find("quenzil-cli: error: verify failed: configuration at 0x" + m[1].str() + ": expected 0x" +
                         m[2].str() + ", found 0x" + m[3].str() + "\n"),
              std::string::npos)
        << r.Err;
  }
}

// blank says which memory is not blank; the factory calibration word alone
// leaves a chip blank.
TEST_F(Cli, BlankNamesWhatIsNotBlankAndLeavesTheCalibrationWord) {
  std::vector<int> calibrated(512, 0x0FFF);
  calibrated.back() = 0x0C5A;  // MOVLW 5A, as the chip left the factory
  std::vector<int> rom(1024, 0x3FFF);
  rom[5] = 0x1234;
  struct Case {
    const char* Chip;
    std::vector<int> Rom;
    std::vector<int> Eeprom;
    int ChipId;
    int Status;
    nlohmann::json Area;
    std::string Said;
  };
  const std::vector<Case> cases = {
      {"12C508", calibrated, {}, 0x0FFF, 0, nullptr, "12C508 is blank but for its factory calibration word"},
      {"16F84A", rom, {}, 0x0560, 1, "ROM", "16F84A is not blank: ROM not erased"},
      {"16F84A",
       std::vector<int>(1024, 0x3FFF),
       {0xFF, 0x12},
       0x0560,
       1,
       "EEPROM",
       "16F84A is not blank: EEPROM not erased"},
      {"16F84A", rom, {0x12}, 0x0560, 1, "ROM, EEPROM", "16F84A is not blank: ROM, EEPROM not erased"},
  };
  for (const Case& c : cases) {
    const auto env = SimWith(c.Rom, c.Eeprom, c.ChipId);
    // A 12-bit chip's erased configuration word.
    if (c.ChipId == 0x0FFF)
      Dir.Write("chip.txt", std::regex_replace(Dir.Read("chip.txt"), std::regex("\nconfig 3fff"), "\nconfig fff"));
    const CliRun r = Run({"-p", c.Chip, "--json", "blank"}, env);
    EXPECT_EQ(r.Status, c.Status) << c.Said << "\n" << r.Err;
    const nlohmann::json j = nlohmann::json::parse(r.Out);
    EXPECT_EQ(j["blank"], c.Status == 0) << j.dump();
    EXPECT_EQ(j.value("calibration_word_only", false), c.ChipId == 0x0FFF) << j.dump();
    EXPECT_EQ(j["area"], c.Area) << j.dump();
    EXPECT_EQ(j["message"], c.Said) << j.dump();
    EXPECT_NE(r.Err.find("quenzil-cli: " + std::string(c.Status ? "error: " : "") + c.Said + "\n"), std::string::npos)
        << r.Err;
  }
}

TEST_F(Cli, ANewChipFileHoldsTheSelectedKindAndAnOldOneKeepsItsChip) {
  const std::map<std::string, std::string> env = {{"QUENZIL_COM1", "sim"}, {"QUENZIL_SIM_CHIP", Dir.Path + "chip.txt"}};
  const auto romWords = [this] {
    std::istringstream in(Dir.Read("chip.txt"));
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("rom", 0) == 0) return std::count(line.begin(), line.end(), ' ');
    return std::ptrdiff_t{-1};
  };
  CliRun r = Run({"--chip", "16F877A", "read", Dir.Path + "a.hex"}, env);
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(romWords(), 8192);
  // Another kind selected: the board does not recognise the chip, which stays.
  r = Run({"--chip", "16F84A", "read", Dir.Path + "b.hex"}, env);
  EXPECT_NE(r.Status, 0) << r.Err;
  EXPECT_EQ(romWords(), 8192);
  r = Run({"--chip", "16F877A", "verify", Dir.Path + "a.hex"}, env);
  EXPECT_EQ(r.Status, 0) << r.Err;
}

TEST_F(Cli, BlankTellsAnErasedChipFromAWrittenOneAndEraseEmptiesIt) {
  auto env = SimWith({});
  CliRun r = Run({"--chip", "16F84A", "--json", "blank"}, env);
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(nlohmann::json::parse(r.Out)["blank"], true);
  EXPECT_NE(r.Err.find("ROM = Erased"), std::string::npos) << r.Err;

  env = SimWith({0x1234});
  r = Run({"--chip", "16F84A", "--json", "blank"}, env);
  EXPECT_EQ(r.Status, 1) << r.Err;
  EXPECT_EQ(nlohmann::json::parse(r.Out)["blank"], false);
  EXPECT_NE(r.Err.find("ROM = Not Erased"), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find("16F84A is not blank"), std::string::npos) << r.Err;

  // The same chip, erased (no question: the command is the consent).
  r = Run({"--chip", "16F84A", "erase"}, env);
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(Run({"--chip", "16F84A", "blank"}, env).Status, 0);
  // A one-time programmable chip cannot be erased.
  r = Run({"--chip", "12C508", "erase"}, env);
  EXPECT_EQ(r.Status, 2);
  EXPECT_NE(r.Err.find("12C508 is not a flash chip"), std::string::npos) << r.Err;
}

TEST_F(Cli, IdNamesTheChipsWithTheIdAndCalibReadsTheCalibration) {
  // A 16F84A of revision 3 in the socket while a 16F84 is chosen: no question.
  CliRun r = Run({"--chip", "16F877A", "--json", "id"}, SimWith({}, {}, 0x0563));
  EXPECT_EQ(r.Status, 0) << r.Err;
  nlohmann::json j = nlohmann::json::parse(r.Out);
  EXPECT_EQ(j["chip_id"], "0560");
  EXPECT_EQ(j["revision"], 3);
  EXPECT_EQ(j["chips_with_id"], nlohmann::json::array({"16F84A"}));

  std::vector<int> rom(512, 0x0FFF);
  rom.back() = 0x0C5A;  // the calibration word: MOVLW 5A
  r = Run({"--chip", "12C508", "--json", "calib"}, SimWith(rom, {}, 0x0FFF));
  EXPECT_EQ(r.Status, 0) << r.Err;
  j = nlohmann::json::parse(r.Out);
  EXPECT_EQ(j["oscal"], "5A") << j.dump();
}

// Every option of --help and every exit status is in the manual page, and
// the README's example run is a real command line.
TEST_F(Cli, HelpManualPageAndReadmeAgree) {
  const CliRun help = Run({"--help"});
  ASSERT_EQ(help.Status, 0);
  std::ifstream manFile(std::string(QUENZIL_SOURCE_DIR) + "/docs/man/quenzil-cli.1");
  const std::string man((std::istreambuf_iterator<char>(manFile)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(man.empty());
  std::string manText = std::regex_replace(man, std::regex(R"(\\-)"), "-");
  std::smatch m;
  std::string rest = help.Out;
  int options = 0;
  while (std::regex_search(rest, m, std::regex(R"(--[a-z][a-z-]+)"))) {
    EXPECT_NE(manText.find(m.str()), std::string::npos) << m.str() << " is not in the manual page";
    ++options;
    rest = m.suffix();
  }
  EXPECT_GT(options, 15);
  // The README's command line uses real options and commands.
  std::ifstream readmeFile(std::string(QUENZIL_SOURCE_DIR) + "/README.md");
  const std::string readme((std::istreambuf_iterator<char>(readmeFile)), std::istreambuf_iterator<char>());
  const size_t section = readme.find("## Command line");
  ASSERT_NE(section, std::string::npos);
  rest = readme.substr(section, readme.find("\n## ", section + 1) - section);
  while (std::regex_search(rest, m, std::regex(R"(--[a-z][a-z-]+)"))) {
    EXPECT_NE(help.Out.find(m.str()), std::string::npos) << m.str() << " of the README is not in --help";
    rest = m.suffix();
  }
  for (const char* status : {"0", "1", "2", "3", "4", "5", "130", "143"})
    EXPECT_TRUE(std::regex_search(manText, std::regex(std::string(R"(\n\.TP\n\.B )") + status + "\n")))
        << "exit status " << status;
  for (const char* command :
       {"program", "read", "verify", "blank", "erase", "id", "calib", "fuses", "chips", "ports", "board"}) {
    EXPECT_NE(help.Out.find("  " + std::string(command) + " "), std::string::npos) << command;
    EXPECT_NE(manText.find(".B " + std::string(command)), std::string::npos) << command;
  }
}

}  // namespace

// With several boards each board's process gets the file name as a name,
// even one that reads like an option.
TEST_F(Cli, SeveralBoardsTakeAFileNameThatLooksLikeAnOptionAsAName) {
  Dir.Write("victim", "keep");
  const std::string name = "--trace=" + Dir.Path + "victim";
  const CliRun r = Run({"--port", "1,2", "--chip", "16F84A", "--json", "verify", "--", name},
                       {{"QUENZIL_COM1", "sim"}, {"QUENZIL_COM2", "sim"}});
  EXPECT_EQ(Dir.Read("victim"), "keep");
  EXPECT_EQ(r.Status, 3) << r.Err;
  const nlohmann::json j = nlohmann::json::parse(r.Out);
  ASSERT_EQ(j["boards"].size(), 2u) << r.Out;
  for (const auto& board : j["boards"]) EXPECT_EQ(board["outcome"], "file-error") << board.dump();
  EXPECT_NE(r.Err.find("[1] quenzil-cli: error: " + name + ": no such file"), std::string::npos) << r.Err;
}

// A file name that is not UTF-8 goes out in JSON (the byte as U+FFFD), and
// the operation's outcome is what it was, alone and with several boards.
TEST_F(Cli, JsonCarriesAFileNameThatIsNotUtf8) {
  const std::string file = Dir.Path + "caf\xe9.hex";
  std::filesystem::copy_file(std::string(QUENZIL_TEST_DATA) + "/hex/p16f88.hex", file);
  auto env = SimWith({});
  ASSERT_EQ(Run({"--chip", "16F88", "--yes", "program", file}, env).Status, 0);
  CliRun r = Run({"--chip", "16F88", "--yes", "--json", "verify", file}, env);
  ASSERT_EQ(r.Status, 0) << r.Err;
  const nlohmann::json j = nlohmann::json::parse(r.Out);
  EXPECT_EQ(j["outcome"], "success");
  EXPECT_NE(j["message"].get<std::string>().find("caf\xef\xbf\xbd.hex"), std::string::npos) << j.dump();
  env["QUENZIL_COM2"] = "sim";
  r = Run({"--chip", "16F88", "--yes", "--port", "1,2", "--json", "verify", file}, env);
  EXPECT_EQ(r.Status, 0) << r.Err;
  const nlohmann::json gang = nlohmann::json::parse(r.Out);
  ASSERT_EQ(gang["boards"].size(), 2u) << r.Out;
  for (const auto& board : gang["boards"]) EXPECT_EQ(board["outcome"], "success");
}

std::set<std::string> CliTemporaryFolders() {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("/tmp"))
    if (entry.path().filename().string().rfind("quenzil-cli-", 0) == 0) names.insert(entry.path());
  return names;
}

// Where the file system fails the program, it says what and ends with the
// status of a file error; no temporary folder is left behind.
TEST_F(Cli, FileSystemFailuresAreFileErrorsNotAborts) {
  // A chip list that cannot be read: without the permission, or (as root,
  // who reads any file) a write-only file of the kernel's.
  std::string unreadable = Dir.Write("private.cid", "CHIPname=16F84A\n");
  chmod(unreadable.c_str(), 0);
  auto readable = [](const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd >= 0) close(fd);
    return fd >= 0;
  };
  for (const char* kernelFile : {"/sys/bus/pci/rescan", "/sys/class/zram-control/hot_remove"})
    if (readable(unreadable)) unreadable = kernelFile;
  const std::set<std::string> before = CliTemporaryFolders();
  CliRun r = Run({"--chip-file", unreadable, "chips"});
  if (!readable(unreadable)) {
    EXPECT_EQ(r.Status, 3) << r.Err;
    EXPECT_NE(r.Err.find("quenzil-cli: error: " + unreadable + ": Permission denied"), std::string::npos) << r.Err;
    EXPECT_EQ(CliTemporaryFolders(), before);
  }

  // The temporary folder for the chip list is made where TMPDIR says.
  r = Run({"--chip-file", Home->Path + "chipinfo.cid", "chips"}, {{"TMPDIR", Dir.Path + "no-such-folder/"}});
  EXPECT_EQ(r.Status, 3) << r.Err;
  EXPECT_NE(r.Err.find("cannot make a temporary folder in " + Dir.Path + "no-such-folder"), std::string::npos) << r.Err;

  // A working folder that has been deleted, with a file named relative to it.
  const std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::create_directory(Dir.Path + "gone");
  std::filesystem::current_path(Dir.Path + "gone");
  std::filesystem::remove(Dir.Path + "gone");
  r = Run({"--chip", "16F84A", "read", "out.hex"}, SimWith({}));
  std::filesystem::current_path(home);
  EXPECT_EQ(r.Status, 3) << r.Err;
  EXPECT_NE(r.Err.find("quenzil-cli: error: out.hex: cannot tell its full name"), std::string::npos) << r.Err;
}

// Names and labels from the command line and the chip list reach the
// terminal with their control characters shown as "?".
TEST_F(Cli, ControlCharactersOfNamesAndLabelsNeverReachTheTerminal) {
  std::ifstream shipped(std::string(QUENZIL_SOURCE_DIR) + "/data/chipinfo.cid", std::ios::binary);
  std::string list((std::istreambuf_iterator<char>(shipped)), std::istreambuf_iterator<char>());
  for (size_t at = list.find("\"WDTE\""); at != std::string::npos; at = list.find("\"WDTE\"", at + 1))
    list.replace(at, 6,
                 "\"W\x1b[2J\xc2\x9b"
                 "DTE\"");
  Dir.Write("esc.cid", list);
  Dir.Write("blink.hex", ":02400E00F13F80\n:00000001FF\n");
  struct Case {
    std::vector<std::string> Args;
    std::string Shown;
  };
  const std::vector<Case> cases = {
      {{"--chip-file", Dir.Path + "esc.cid", "--chip", "16F84A", "fuses", Dir.Path + "blink.hex"}, "W?[2J?DTE: OFF"},
      {{"chips", "16F\x1b]0;x\x07*"}, "matches 16F?]0;x?*"},
      {{"--chip", "16F84A", "verify", Dir.Path + "a\x1b[2J\r\n.hex"}, "a?[2J??.hex: no such file"},
  };
  for (const Case& c : cases) {
    const CliRun r = Run(c.Args);
    const std::string shown = r.Out + r.Err;
    EXPECT_NE(shown.find(c.Shown), std::string::npos) << shown;
    EXPECT_EQ(shown.find_first_of("\x1b\x07\r"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("\xc2\x9b"), std::string::npos) << shown;
  }
}

// The simulated chip file is read only up to a size far beyond the largest
// chip's: a huge one is not held in memory, and the socket holds a new chip.
TEST_F(Cli, OversizedSimulatedChipFileIsNotRead) {
  auto env = SimWith({0x1234});
  Dir.Write("chip.txt", SimChip({0x1234}, {}, 0x0560) + "note " + std::string(5 << 20, 'x') + "\n");
  const CliRun r = Run({"--chip", "16F84A", "--yes", "read", Dir.Path + "out.hex"}, env);
  ASSERT_EQ(r.Status, 0) << r.Err;
  const std::map<int, int> words = ReadHex(Dir.Read("out.hex")).Words;  // blank words are left out
  EXPECT_EQ(words.count(0) ? words.at(0) : 0x3FFF, 0x3FFF);
}

// A board on a pseudo-terminal that greets, answers the start of the
// handshake and then holds it at the configuration block (a reply beginning
// with 0x00 waits for more): Ctrl+C ends that step at once, with no wait for
// the watchdog's probe.
TEST_F(Cli, CtrlCEndsAHandshakeStepAtOnce) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  CliProcess p(Program(),
               {"--port", ttyname(slave), "--chip", "16F84A", "--verbose", "--trace", Dir.Path + "trace.txt", "read",
                Dir.Path + "out.hex"},
               {});
  ASSERT_TRUE(p.WaitForErr([](const std::string& err) { return err.find("Resetting") != std::string::npos; }));
  ASSERT_EQ(write(master, "B\x01", 2), 2);
  // The board's side: a reply to each command up to the configuration read.
  std::string heard;
  bool held = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!held && std::chrono::steady_clock::now() < deadline) {
    pollfd fd{master, POLLIN, 0};
    if (poll(&fd, 1, 50) <= 0) continue;
    char buffer[64];
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      heard += buffer[i];
      std::string reply;
      if (heard.size() == 13 && heard.compare(0, 2, "P\x03") == 0) reply = "PI";
      if (heard.size() == 14 && heard.back() == 0x14) reply = "\x01";
      if (heard.size() == 15 && heard.back() == 0x04) reply = "V";
      if (heard.size() == 16 && heard.back() == 0x0D) {
        reply = std::string(27, '\0');
        held = true;
      }
      if (!reply.empty()) {
        ASSERT_EQ(write(master, reply.data(), reply.size()), static_cast<ssize_t>(reply.size()));
      }
    }
  }
  ASSERT_TRUE(held) << heard.size();
  usleep(200000);
  p.Signal(SIGINT);
  const CliRun r = p.Wait();
  EXPECT_EQ(r.Status, 130) << r.Err;
  EXPECT_NE(r.Err.find("cancelled"), std::string::npos) << r.Err;
  // Ended by the cancel: the board was reset, never probed.
  const std::string trace = Dir.Read("trace.txt");
  const size_t config = trace.find("-> 0D ");
  ASSERT_NE(config, std::string::npos) << trace;
  const size_t pulse = trace.find("-- DTR 0", config);
  ASSERT_NE(pulse, std::string::npos) << trace;
  EXPECT_NE(trace.find("-- DTR 1", pulse), std::string::npos) << trace;
  EXPECT_EQ(trace.find("-> 3F ", config), std::string::npos) << trace;
  close(master);
  close(slave);
}

// The command line itself: version, help, unknown commands and options, and
// lists that cannot be meant.
TEST_F(Cli, CommandLineSaysWhatItTakes) {
  struct Case {
    std::vector<std::string> Args;
    int Status;
    std::string Said;  // on standard output for status 0, else on standard error
  };
  const std::vector<Case> cases = {
      {{"--version"}, 0, "quenzil-cli "},
      {{"-V"}, 0, "quenzil-cli "},
      // avrdude's "do not verify": never a run that succeeds and does nothing.
      {{"-p", "16F84A", "-V", "program", "missing.hex"}, 2, "-V (--version) prints the version and goes with no"},
      {{"--version", "-p", "16F84A", "blank"}, 2, "it does not mean \"do not verify\""},
      {{"-p", "16F84A", "read", "-V"}, 2, "-V (--version) prints the version"},
      {{"prog"}, 2, "unknown command 'prog'; the commands are: program, read, verify,"},
      {{}, 2, "no command given; the commands are: program,"},
      {{"help"}, 0, "Subcommands:"},
      {{"help", "program"}, 0, "Usage: program [OPTIONS] FILE"},
      {{"help", "prog"}, 2, "no command 'prog' to help with"},
      {{"-c", "16F84A", "chips"}, 2, "unknown option -c: the chip is -p or --chip"},
      {{"chips", "16F84A", "extra"}, 2, "unexpected argument extra"},
      {{"-P", "1,1", "board"}, 2, "port 1 is in the list twice"},
      {{"-P", "1,,2", "board"}, 2, "an empty port in the list"},
      {{"--yes", "--no", "chips"}, 2, "--yes and --no cannot go together"},
      {{"-p", "16F84A", "--json", "read", "-"}, 2, "--json cannot go there too"},
  };
  for (const Case& c : cases) {
    const CliRun r = Run(c.Args);
    EXPECT_EQ(r.Status, c.Status) << r.Out << r.Err;
    EXPECT_NE((c.Status == 0 ? r.Out : r.Err).find(c.Said), std::string::npos) << r.Out << r.Err;
  }
  const CliRun help = Run({"--help"});
  for (const char* artefact : {"{", "Excludes", "Needs:"})
    EXPECT_EQ(help.Out.find(artefact), std::string::npos) << artefact;
  // Each question's own answer, with what it answers.
  EXPECT_TRUE(std::regex_search(help.Out, std::regex(R"(-F, --force +the chip in the socket does not carry)")))
      << help.Out;
  EXPECT_TRUE(std::regex_search(help.Out, std::regex(R"(-e, --erase +the chip is not blank)"))) << help.Out;
}

// Each question of an unattended run has its own answer: allowing one thing
// never allows another.
TEST_F(Cli, EachQuestionHasItsOwnAnswer) {
  const std::string file = std::string(QUENZIL_TEST_DATA) + "/hex/p16f88.hex";
  // A chip that carries another chip's ID.
  CliRun r = Run({"-p", "16F84A", "--erase", "read", Dir.Path + "out.hex"}, SimWith({}, {}, 0x3FFF));
  EXPECT_EQ(r.Status, 5) << r.Err;
  EXPECT_NE(r.Err.find("run again with --force (or --yes, --no)"), std::string::npos) << r.Err;
  EXPECT_FALSE(Dir.Exists("out.hex"));
  r = Run({"-p", "16F84A", "-F", "read", Dir.Path + "out.hex"}, SimWith({}, {}, 0x3FFF));
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Err.find("Continue anyway? [y/n] yes (--force)"), std::string::npos) << r.Err;

  // A 16F88 that holds data: --force does not erase it, --erase does.
  std::vector<int> written(4096, 0x3FFF);
  written[0] = 0x1234;
  auto env = SimWith(written, std::vector<int>(256, 0xFF));
  Dir.Write("chip.txt", std::regex_replace(Dir.Read("chip.txt"), std::regex("chipid 560"), "chipid 760"));
  r = Run({"-p", "16F88", "--force", "program", file}, env);
  EXPECT_EQ(r.Status, 5) << r.Err;
  EXPECT_NE(r.Err.find("(--erase answers it)"), std::string::npos) << r.Err;
  EXPECT_NE(Run({"-p", "16F88", "-F", "verify", file}, env).Status, 0);
  r = Run({"-p", "16F88", "-F", "-e", "program", file}, env);
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(Run({"-p", "16F88", "-F", "verify", file}, env).Status, 0);
}

// A dry run connects and checks, says what it would write, and leaves the
// chip and the files as they were.
TEST_F(Cli, DryRunChangesNothing) {
  const std::string file = std::string(QUENZIL_TEST_DATA) + "/hex/p16f88.hex";
  auto env = SimWith({});
  Dir.Write("chip.txt", std::regex_replace(Dir.Read("chip.txt"), std::regex("chipid 560"), "chipid 760"));
  const std::string blankChip = Dir.Read("chip.txt");
  CliRun r = Run({"-p", "16F88", "-n", "--json", "program", file}, env);
  EXPECT_EQ(r.Status, 0) << r.Err;
  const nlohmann::json j = nlohmann::json::parse(r.Out);
  EXPECT_EQ(j["rom_words"], 288);
  EXPECT_EQ(j["blank"], true);
  EXPECT_NE(r.Err.find("dry run: nothing was written to 16F88"), std::string::npos) << r.Err;
  EXPECT_EQ(Run({"-p", "16F88", "blank"}, env).Status, 0) << Dir.Read("chip.txt");

  ASSERT_EQ(Run({"-p", "16F88", "program", file}, env).Status, 0);
  const std::string programmed = Dir.Read("chip.txt");
  struct Case {
    std::vector<std::string> Args;
    int Status;
    std::string Said;
  };
  const std::vector<Case> cases = {
      {{"program", file}, 5, "16F88 is not blank: the run would ask whether to erase it first"},
      {{"-e", "program", file}, 0, "would write 288 ROM words, 4 EEPROM bytes"},
      {{"erase"}, 0, "would erase 16F88, which holds data"},
      {{"read", Dir.Path + "out.hex"}, 0, "out.hex not written (--dry-run)"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-p", "16F88", "--dry-run"};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    r = Run(args, env);
    EXPECT_EQ(r.Status, c.Status) << c.Args[0] << "\n" << r.Err;
    EXPECT_NE((r.Out + r.Err).find(c.Said), std::string::npos) << r.Out << r.Err;
    EXPECT_EQ(Dir.Read("chip.txt"), programmed) << c.Args[0];
  }
  EXPECT_FALSE(Dir.Exists("out.hex"));
}

// A dry run ends as the real run would: a question the real run asks before
// it reaches the chip stops an unattended dry run too.
TEST_F(Cli, DryRunEndsAsTheRealRunWould) {
  Dir.Write("noconfig.hex", ":020000000C28CA\n:00000001FF\n");  // no configuration words
  struct Case {
    std::vector<std::string> Args;
    int Status;
    std::string Said;
  };
  const std::vector<Case> cases = {
      {{}, 5, "The FUSES are set to the default erased values"},
      {{"--erased-fuses"}, 0, "no (--erased-fuses)"},
      {{"--no"}, 1, "cancel (--no)"},
  };
  for (const Case& c : cases) {
    for (const bool dry : {true, false}) {
      if (!dry && c.Status == 0) continue;  // a real run that programs proves nothing more
      std::vector<std::string> args = {"-p", "16F84A"};
      if (dry) args.push_back("-n");
      args.insert(args.end(), c.Args.begin(), c.Args.end());
      args.insert(args.end(), {"program", Dir.Path + "noconfig.hex"});
      const CliRun r = Run(args, SimWith({}));
      EXPECT_EQ(r.Status, c.Status) << (dry ? "dry run " : "real run ") << testing::PrintToString(c.Args) << "\n"
                                    << r.Err;
      EXPECT_NE(r.Err.find(c.Said), std::string::npos) << r.Err;
    }
  }
}

// "-" is standard input for program and verify and standard output for read;
// /dev/stdin and other files that can be read only once work too.
TEST_F(Cli, PipesInAndOut) {
  std::ifstream in(std::string(QUENZIL_TEST_DATA) + "/hex/p16f88.hex");
  const std::string hex((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto env = SimWith({});
  Dir.Write("chip.txt", std::regex_replace(Dir.Read("chip.txt"), std::regex("chipid 560"), "chipid 760"));
  CliRun r = CliProcess(Program(), {"-p", "16F88", "program", "-"}, env, hex).Wait();
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Err.find("programmed 16F88 with standard input"), std::string::npos) << r.Err;
  r = CliProcess(Program(), {"-p", "16F88", "verify", "/dev/stdin"}, env, hex).Wait();
  EXPECT_EQ(r.Status, 0) << r.Err;
  ASSERT_EQ(Run({"-p", "16F88", "read", Dir.Path + "back.hex"}, env).Status, 0);
  r = Run({"-p", "16F88", "read", "-"}, env);
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out, Dir.Read("back.hex"));
  EXPECT_FALSE(Dir.Exists("-"));
  r = CliProcess(Program(), {"-p", "16F88", "verify", "-"}, env, ":00000001FF\n").Wait();
  EXPECT_NE(r.Status, 0) << r.Err;
}

// read writes the name it was given and no other: a plain name, a FIFO with
// its reader, standard output by its device name.
TEST_F(Cli, ReadWritesExactlyTheNameGiven) {
  const std::vector<int> rom = Counting(1024, 0x3FFF);
  const auto env = SimWith(rom);
  struct Case {
    const char* Name;
    std::string Script;   // run by bash with the program as $0
    std::string Written;  // the file that holds the HEX file after the run; empty: standard output
  };
  const std::string read = "\"$0\" -p 16F84A read ";
  const std::string fifo = Dir.Path + "fifo";
  const std::vector<Case> cases = {
      {"plain name", "exec " + read + "'" + Dir.Path + "out'", "out"},
      {"FIFO",
       "mkfifo '" + fifo + "' && { timeout 30 cat '" + fifo + "' > '" + Dir.Path + "copy' & } && " + read + "'" + fifo +
           "' && wait",
       "copy"},
      {"/dev/stdout", "exec " + read + "/dev/stdout", ""},
  };
  for (const Case& c : cases) {
    for (const char* name : {"out", "out.hex", "fifo", "fifo.hex", "copy"}) std::filesystem::remove(Dir.Path + name);
    CliProcess p("/bin/bash", {"-c", c.Script, Program()}, env);
    if (!p.WaitForErr([](const std::string& err) { return err.find("quenzil-cli: ") != std::string::npos; }, 60000)) {
      ADD_FAILURE() << c.Name << ": the run does not end";
      continue;
    }
    const CliRun r = p.Wait();
    EXPECT_EQ(r.Status, 0) << c.Name << "\n" << r.Err;
    const std::string hex = c.Written.empty() ? r.Out : Dir.Read(c.Written);
    const HexImage image = ReadHex(hex);
    for (int a = 0; a < 1024; ++a)
      ASSERT_EQ(image.Words.count(a) ? image.Words.at(a) : -1, rom[a]) << c.Name << " address " << a << "\n" << hex;
    EXPECT_FALSE(Dir.Exists("out.hex") || Dir.Exists("fifo.hex")) << c.Name;
  }
}

// Several boards fed from a file that can be read only once: every board is
// programmed with the whole file, and none waits for a writer that is gone.
TEST_F(Cli, SeveralBoardsFromAPipeEachGetTheWholeFile) {
  const std::string file = std::string(QUENZIL_TEST_DATA) + "/hex/p16f88.hex";
  CliRun r = Run({"-p", "16F88", "--json", "sum", file});
  ASSERT_EQ(r.Status, 0) << r.Err;
  const nlohmann::json sum = nlohmann::json::parse(r.Out);
  std::ifstream in(file);
  const HexImage written = ReadHex(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  struct Case {
    const char* Name;
    std::string Script;  // run by bash with the program and the file as $0 and $1
  };
  const std::string gang = "\"$0\" -p 16F88 -P 1,2,3 --json program ";
  const std::vector<Case> cases = {
      {"FIFO", "mkfifo '" + Dir.Path + "fifo' && { cat \"$1\" > '" + Dir.Path + "fifo' & } && exec " + gang + "'" +
                   Dir.Path + "fifo'"},
      {"process substitution", "exec " + gang + "<(cat \"$1\")"},
      {"/dev/stdin from a pipe", "cat \"$1\" | " + gang + "/dev/stdin"},
      {"/dev/stdin from a file", "exec " + gang + "/dev/stdin < \"$1\""},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(Dir.Path + "fifo");
    auto env = SimWith({});
    // A chip of its own in each board's socket, so each is read back alone.
    const std::string chip = std::regex_replace(Dir.Read("chip.txt"), std::regex("chipid 560"), "chipid 760");
    for (const char* port : {"1", "2", "3"}) Dir.Write("chip-" + std::string(port) + ".txt", chip);
    env["QUENZIL_SIM_CHIP"] = Dir.Path + "chip-%n.txt";
    env["QUENZIL_COM2"] = env["QUENZIL_COM3"] = "sim";
    CliProcess p("/bin/bash", {"-c", c.Script, Program(), file}, env);
    // A board that waits for the FIFO's writer would never end.
    if (!p.WaitForErr([](const std::string& err) { return err.find(" boards\n") != std::string::npos; }, 60000)) {
      ADD_FAILURE() << c.Name << ": the run does not end";
      continue;
    }
    r = p.Wait();
    EXPECT_EQ(r.Status, 0) << c.Name << "\n" << r.Err;
    const nlohmann::json j = nlohmann::json::parse(r.Out, nullptr, false);
    ASSERT_TRUE(j.is_object() && j["boards"].size() == 3) << c.Name << "\n" << r.Out;
    for (const auto& board : j["boards"]) {
      EXPECT_EQ(board["exit_status"], 0) << c.Name << "\n" << board.dump();
      EXPECT_EQ(board["checksum"], sum["checksum"]) << c.Name << " board " << board["port"];
      EXPECT_EQ(board["crc32"], sum["crc32"]) << c.Name << " board " << board["port"];
      // Messages name the file as given, not the copy.
      if (c.Name != std::string("FIFO")) continue;
      EXPECT_EQ(board["message"], "programmed 16F88 with " + Dir.Path + "fifo") << board.dump();
    }
    // Each board's chip, read back, holds the file.
    for (const std::string port : {"1", "2", "3"}) {
      std::filesystem::remove(Dir.Path + "back.hex");
      ASSERT_EQ(Run({"-p", "16F88", "-P", port, "read", Dir.Path + "back.hex"}, BoardEnv(env, port)).Status, 0);
      const HexImage back = ReadHex(Dir.Read("back.hex"));
      for (const auto& [address, word] : written.Words)
        ASSERT_EQ(back.Words.count(address) ? back.Words.at(address) : -1, word)
            << c.Name << " board " << port << " address " << address;
    }
  }
}

// Ctrl+C or SIGTERM while a FIFO's writer is awaited, or while it says
// nothing, cancels the run like any other wait.
TEST_F(Cli, SignalWhileWaitingForAFifoCancelsTheRun) {
  struct Case {
    const char* Ports;
    bool Writer;  // a writer that holds the FIFO open and writes nothing
    int Signal;
    int Status;
  };
  const std::vector<Case> cases = {
      {"1", false, SIGINT, 130},   {"1", true, SIGINT, 130},    {"1", true, SIGTERM, 143},
      {"1,2", false, SIGINT, 130}, {"1,2", true, SIGTERM, 143},
  };
  for (const Case& c : cases) {
    const std::string fifo = Dir.Path + "fifo";
    std::filesystem::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int writer = c.Writer ? open(fifo.c_str(), O_RDWR) : -1;
    auto env = SimWith({});
    env["QUENZIL_COM2"] = "sim";
    CliProcess p(Program(), {"-p", "16F84A", "-P", c.Ports, "program", fifo}, env);
    // Wait until the program is blocked on the FIFO itself.
    std::string wchan;
    for (int i = 0; i < 200 && wchan.find("partner") == std::string::npos && wchan.find("pipe") == std::string::npos;
         ++i) {
      usleep(50000);
      std::ifstream w("/proc/" + std::to_string(p.Pid()) + "/wchan");
      std::getline(w, wchan);
    }
    EXPECT_NE(wchan.find(c.Writer ? "pipe" : "partner"), std::string::npos) << c.Ports << " " << wchan;
    p.Signal(c.Signal);
    const bool ended =
        p.WaitForErr([](const std::string& err) { return err.find("error: ") != std::string::npos; }, 10000);
    if (writer >= 0) close(writer);
    if (!ended) p.Signal(SIGKILL);  // still waiting for the FIFO
    const CliRun r = p.Wait();
    EXPECT_TRUE(ended) << c.Ports << " " << c.Writer;
    EXPECT_EQ(r.Status, c.Status) << c.Ports << " " << c.Writer << "\n" << r.Err;
    EXPECT_NE(r.Err.find(c.Signal == SIGINT ? "error: cancelled" : "error: terminated"), std::string::npos) << r.Err;
    EXPECT_EQ(r.Err.find("Resetting"), std::string::npos) << r.Err;
  }
}

// Files that are not what the command needs are refused before the board is
// touched; an output that cannot be written fails the run.
TEST_F(Cli, UnfitFilesAndOutputsFailAtOnce) {
  struct Case {
    std::vector<std::string> Args;
    int Status;
    std::string Said;
  };
  Dir.Write("file", "x");
  const std::vector<Case> cases = {
      {{"-p", "16F84A", "verify", Dir.Path}, 3, ": is a directory, not a HEX file"},
      {{"-p", "16F84A", "read", Dir.Path}, 3, ": is a directory, not a file to write"},
      {{"-p", "16F84A", "read", Dir.Path + "file/out.hex"}, 3, "out.hex: cannot be written"},
      {{"-p", "16F84A", "read", "/quenzil-no-such-folder/out.hex"}, 3, "out.hex: cannot be written"},
      {{"-p", "16F84A", "calib"}, 2, "16F84A has no oscillator calibration word to read"},
  };
  for (const Case& c : cases) {
    const CliRun r = Run(c.Args, SimWith({}));
    EXPECT_EQ(r.Status, c.Status) << r.Err;
    EXPECT_NE(r.Err.find(c.Said), std::string::npos) << r.Err;
    EXPECT_EQ(r.Err.find("Resetting"), std::string::npos) << "the board was touched\n" << r.Err;
  }
  for (const char* command : {"chips", "--version"}) {
    const CliRun r = CliProcess("/bin/sh", {"-c", "exec \"$0\" \"$1\" >/dev/full", Program(), command}, {}).Wait();
    EXPECT_EQ(r.Status, 3) << command << r.Err;
    EXPECT_NE(r.Err.find("standard output cannot be written: No space left on device"), std::string::npos) << r.Err;
  }
}

// On a terminal 60 columns wide the progress stays on one line, and each
// finished phase shows its count at 100%.
TEST_F(Cli, ProgressFitsTheTerminal) {
  auto env = SimWith(Counting(1024, 0x3FFF));
  TerminalProcess p(Program(), {"-p", "16F84A", "read", Dir.Path + "out.hex"}, env, 60);
  ASSERT_EQ(p.Wait(), 0) << p.Shown;
  const std::string shown = std::regex_replace(p.Shown, std::regex("\x1b\\[K"), "");
  std::istringstream lines(std::regex_replace(shown, std::regex("\r"), "\n"));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("quenzil-cli: ", 0) == 0) continue;  // messages may wrap; the progress may not
    EXPECT_LT(line.size(), 60u) << line;
  }
  EXPECT_TRUE(std::regex_search(shown, std::regex(R"(Reading ROM .*1024/1024 100%)"))) << shown;
  EXPECT_TRUE(std::regex_search(shown, std::regex(R"(Reading EEPROM .*64/64 100%)"))) << shown;
}

// A phase that fails or is cancelled ends where it stopped, never as done.
TEST_F(Cli, AStoppedPhaseShowsWhereItStopped) {
  Dir.Write("big.hex", HexOfWords(Counting(0x400, 0x3FFF)));
  // Programming stops at a word that cannot be written; a read at line
  // speed is cancelled.
  struct Case {
    std::vector<std::string> Args;
    std::map<std::string, std::string> Env;
    int Signal;
    const char* Phase;  // as it starts (--verbose shows it then)
    const char* Of;     // the phase's whole count
  };
  const std::vector<Case> cases = {
      {{"-p", "16F877A", "--yes", "--verbose", "program", Dir.Path + "big.hex"},
       {{"QUENZIL_COM1", "sim"}, {"QUENZIL_SIM_FAULT", "stuck:0300"}},
       0,
       "Programming ROM",
       "1024"},
      {{"-p", "16F877A", "--yes", "--verbose", "read", Dir.Path + "out.hex"},
       {{"QUENZIL_COM1", "sim"}, {"QUENZIL_SIM_SPEED", "line"}},
       SIGINT,
       "Reading ROM",
       "8192"},
  };
  for (const Case& c : cases) {
    for (const bool terminal : {false, true}) {
      std::string shown;
      int status = 0;
      if (terminal) {
        TerminalProcess p(Program(), c.Args, c.Env, 100);
        ASSERT_TRUE(p.WaitFor([&](const std::string& s) {
          return s.find(std::string(c.Phase) + "...") != std::string::npos;
        })) << p.Shown;
        if (c.Signal) {
          usleep(500000);
          kill(p.Pid(), c.Signal);
        }
        status = p.Wait();
        shown = p.Shown;
      } else {
        CliProcess p(Program(), c.Args, c.Env);
        ASSERT_TRUE(p.WaitForErr(
            [&](const std::string& s) { return s.find(std::string(c.Phase) + "...") != std::string::npos; }));
        if (c.Signal) {
          usleep(500000);
          p.Signal(c.Signal);
        }
        const CliRun r = p.Wait();
        status = r.Status;
        shown = r.Err;
      }
      EXPECT_NE(status, 0) << shown;
      std::smatch m;
      const std::regex closing(terminal ? std::string(c.Phase) + R"( [^\r\n]*?(\d+)/(\d+) +(\d+)%[^\r\n]*\r?\n)"
                                        : std::string(c.Phase) + R"(: stopped at (\d+) of (\d+) after)");
      ASSERT_TRUE(std::regex_search(shown, m, closing)) << c.Phase << " terminal " << terminal << "\n" << shown;
      EXPECT_LT(std::stoi(m[1].str()), std::stoi(m[2].str())) << m.str();
      EXPECT_EQ(m[2].str(), c.Of) << m.str();
      if (terminal) {
        EXPECT_LT(std::stoi(m[3].str()), 100) << m.str();
      }
    }
  }
}

// A question is asked on the terminal even when standard error goes to a
// log, which keeps the question and its answer.
TEST_F(Cli, QuestionsAreAskedOnTheTerminal) {
  TerminalProcess p(Program(), {"-p", "16F84A", "read", Dir.Path + "out.hex"}, SimWith({}, {}, 0x3FFF), 80,
                    Dir.Path + "log.txt");
  ASSERT_TRUE(p.WaitFor([](const std::string& s) { return s.find("Continue anyway? [y/n] ") != std::string::npos; }))
      << p.Shown;
  p.Type("y\n");
  EXPECT_EQ(p.Wait(), 0) << p.Shown << Dir.Read("log.txt");
  EXPECT_TRUE(Dir.Exists("out.hex"));
  EXPECT_NE(Dir.Read("log.txt").find("Continue anyway? [y/n] y\n"), std::string::npos) << Dir.Read("log.txt");
}

// A question of a board on a terminal: each of its lines names the board,
// and what other boards say meanwhile waits until it is answered.
TEST_F(Cli, SeveralBoardsQuestionsStayReadableUntilAnswered) {
  int master = -1, silent = -1;
  ASSERT_EQ(openpty(&master, &silent, nullptr, nullptr, nullptr), 0);
  auto env = SimWith({}, {}, 0x3FFF);  // the boards ask whether to go on with this chip
  env["QUENZIL_COM2"] = "sim";
  env["QUENZIL_COM3"] = ttyname(silent);  // no board there: it fails while the question waits
  TerminalProcess p(Program(), {"-p", "16F84A", "-P", "1,2,3", "blank"}, env, 100);
  const std::regex question(
      R"(\[(\d)\] The programmer does not recognise[^\n]*\n([^\n]*)\n([^\n]*Continue anyway\? \[y/n\] ))");
  std::smatch m;
  ASSERT_TRUE(p.WaitFor([&](const std::string& s) { return std::regex_search(s, m, question); })) << p.Shown;
  const std::string board = "[" + m[1].str() + "] ";
  EXPECT_EQ(std::regex_replace(m[2].str(), std::regex("\r"), ""), "[" + m[1].str() + "] ") << m.str();
  EXPECT_EQ(m[3].str().rfind(board, 0), 0u) << m.str();
  // Board 3 fails meanwhile; nothing is drawn after the question.
  const size_t asked = p.Shown.size();
  p.WaitFor([](const std::string&) { return false; }, 8000);
  EXPECT_EQ(p.Shown.substr(asked), "") << p.Shown;
  p.Type("y\n");
  ASSERT_TRUE(p.WaitFor([](const std::string& s) { return s.find("[3] error:") != std::string::npos; })) << p.Shown;
  // The other board's question, asked the same way.
  ASSERT_TRUE(p.WaitFor([&](const std::string& s) {
    return std::regex_search(s.begin() + static_cast<long>(asked), s.end(), question);
  })) << p.Shown;
  p.Type("y\n");
  EXPECT_EQ(p.Wait(), 4) << p.Shown;
  close(master);
  close(silent);
}

// Several boards from a terminal: each board's question is asked there, the
// phases show live, and the boards' processes end with the run.
TEST_F(Cli, SeveralBoardsAskOnTheTerminalShowProgressAndEndWithTheRun) {
  auto env = SimWith({}, {}, 0x3FFF);
  env["QUENZIL_COM2"] = "sim";
  env["QUENZIL_SIM_SPEED"] = "line";
  TerminalProcess p(Program(), {"-p", "16F84A", "-P", "1,2", "blank"}, env, 100);
  // One question at a time, each with its board's port.
  for (size_t asked = 1; asked <= 2; ++asked) {
    ASSERT_TRUE(p.WaitFor([&](const std::string& s) {
      size_t count = 0;
      for (size_t at = s.find("] The programmer does not recognise"); at != std::string::npos;
           at = s.find("] The programmer does not recognise", at + 1))
        ++count;
      return count >= asked;
    })) << p.Shown;
    p.Type("y\n");
  }
  ASSERT_TRUE(p.WaitFor([](const std::string& s) {
    return std::regex_search(s, std::regex(R"(\[1\] \w[^\r\n]* \d+%)"));
  })) << p.Shown;
  EXPECT_EQ(p.Wait(), 0) << p.Shown;

  // Killed outright, the run takes its boards' processes with it.
  const std::string marker = Dir.Path + "marker-trace";
  env["QUENZIL_SIM_CHIP"] = Dir.Path + "new-chip.txt";
  // A verify of 8K words at line speed (the file's only word is the last),
  // quiet: the boards write nothing that would fail them before they end.
  Dir.Write("last.hex", ":023FFE000000C1\n:00000001FF\n");
  CliProcess gang(
      Program(), {"-p", "16F877A", "-P", "1,2", "--yes", "--quiet", "--trace", marker, "verify", Dir.Path + "last.hex"},
      env);
  const auto running = [&] {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      std::ifstream cmdline(entry.path() / "cmdline");
      const std::string text((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
      if (text.find(marker) != std::string::npos) ++count;
    }
    return count;
  };
  for (int i = 0; i < 50 && running() < 3; ++i) usleep(100000);
  ASSERT_EQ(running(), 3) << "the run and its two boards";
  usleep(1000000);
  gang.Signal(SIGKILL);
  gang.Wait();
  const auto boardsLeft = running;
  for (int i = 0; i < 20 && boardsLeft() > 0; ++i) usleep(100000);
  EXPECT_EQ(boardsLeft(), 0);
}

// Ctrl+C while the ROM is being written: the closing line says the chip is
// partly written and what to do about it.
TEST_F(Cli, CtrlCDuringProgrammingSaysTheChipIsPartlyWritten) {
  auto env = SimWith({});
  env["QUENZIL_SIM_SPEED"] = "line";
  const std::string file = Dir.Write("p.hex", ":020000000528D1\r\n:021FFE000528B4\r\n:00000001FF\r\n");
  CliProcess p(Program(), {"--chip", "16F877A", "--yes", "--verbose", "program", file}, env);
  ASSERT_TRUE(p.WaitForErr([](const std::string& err) { return err.find("Programming ROM") != std::string::npos; }));
  p.Signal(SIGINT);
  const CliRun r = p.Wait();
  EXPECT_EQ(r.Status, 130) << r.Err;
  EXPECT_NE(r.Err.find("quenzil-cli: error: cancelled; the board was reset; the chip is partly written: erase it or "
                       "program it again\n"),
            std::string::npos)
      << r.Err;
}
