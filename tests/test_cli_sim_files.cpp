// quenzil-cli against simulated boards that keep their chips in files, and
// the HEX file checks the command line adds to the window's.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "CliFixture.h"

namespace {

const std::string kHex = std::string(QUENZIL_TEST_DATA) + "/hex/";

// The ROM words a chip file holds.
std::vector<int> RomOf(const std::string& chipFile) {
  std::istringstream in(chipFile);
  std::string line;
  std::vector<int> words;
  while (std::getline(in, line)) {
    if (line.rfind("rom ", 0) != 0) continue;
    std::istringstream values(line.substr(4));
    int w = 0;
    while (values >> std::hex >> w) words.push_back(w);
  }
  return words;
}

}  // namespace

TEST_F(Cli, EachBoardOfAGangKeepsItsOwnChipFile) {
  std::map<std::string, std::string> env = {{"QUENZIL_COM1", "sim"},
                                            {"QUENZIL_COM2", "sim"},
                                            {"QUENZIL_COM3", "sim"},
                                            {"QUENZIL_SIM_CHIP", Dir.Path + "chip-%n.txt"}};
  const std::string hex = Dir.Write("a.hex", ":040000001234561848\n:02400E00F23F7F\n:00000001FF\n");
  CliRun r = Run({"-p", "16F84A", "-P", "1,2,3", "--yes", "program", hex}, env);
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_FALSE(Dir.Exists("chip-%n.txt"));
  for (const char* name : {"chip-1.txt", "chip-2.txt", "chip-3.txt"}) {
    const std::vector<int> rom = RomOf(Dir.Read(name));
    ASSERT_EQ(rom.size(), 1024u) << name;
    EXPECT_EQ(rom[0], 0x3412) << name;
    EXPECT_EQ(rom[1], 0x1856) << name;
  }
  // One board's chip erased; the others keep theirs.
  ASSERT_EQ(Run({"-p", "16F84A", "-P", "2", "erase"}, env).Status, 0);
  EXPECT_EQ(Run({"-p", "16F84A", "-P", "1", "verify", hex}, env).Status, 0);
  EXPECT_EQ(Run({"-p", "16F84A", "-P", "2", "verify", hex}, env).Status, 1);
  EXPECT_EQ(Run({"-p", "16F84A", "-P", "3", "verify", hex}, env).Status, 0);
  // A name without the pattern is the one chip of one board, as it was.
  env["QUENZIL_SIM_CHIP"] = Dir.Path + "one.txt";
  ASSERT_EQ(Run({"-p", "16F84A", "-P", "3", "--yes", "program", hex}, env).Status, 0);
  EXPECT_EQ(RomOf(Dir.Read("one.txt")).at(0), 0x3412);
}

TEST_F(Cli, AFaultAppliesToABoardWhoseChipComesFromAFile) {
  auto env = SimWith({});
  env["QUENZIL_SIM_FAULT"] = "stuck:0001";
  const std::string hex = Dir.Write("a.hex", ":040000001234561848\n:02400E00F23F7F\n:00000001FF\n");
  const CliRun r = Run({"-p", "16F84A", "--yes", "--json", "program", hex}, env);
  EXPECT_EQ(r.Status, 1) << r.Err;
  EXPECT_NE(r.Err.find("ROM at 0x0001"), std::string::npos) << r.Err;
  // The chip the failed run leaves is kept: its first word went in, the stuck one did not.
  const std::vector<int> rom = RomOf(Dir.Read("chip.txt"));
  ASSERT_GE(rom.size(), 2u);
  EXPECT_EQ(rom[0], 0x3412);
  EXPECT_EQ(rom[1], 0x3FFF);
}

// A 14-bit file on an 18F chip and the reverse stop at the same question,
// which --truncate answers; nothing reaches the chip before it is answered.
TEST_F(Cli, AFileForAnotherCoreFamilyStopsAtItsQuestion) {
  for (const auto& [chip, file] : {std::pair{"18F452", "p16f88.hex"}, std::pair{"16F88", "p18f452.hex"}}) {
    SCOPED_TRACE(file);
    const std::map<std::string, std::string> env = {{"QUENZIL_COM1", "sim"},
                                                    {"QUENZIL_SIM_CHIP", Dir.Path + chip + ".txt"}};
    CliRun r = Run({"-p", chip, "--json", "program", kHex + file}, env);
    EXPECT_EQ(r.Status, 5) << r.Err;
    EXPECT_NE(r.Err.find("different core type"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("(--truncate answers it)"), std::string::npos) << r.Err;
    EXPECT_FALSE(Dir.Exists(std::string(chip) + ".txt"));
    r = Run({"-p", chip, "--truncate", "--yes", "program", kHex + file}, env);
    EXPECT_EQ(r.Status, 0) << r.Err;
  }
}

// A file cut short: named on the command line and in the JSON, refused by
// an unattended program run unless --force, verified with a warning.
TEST_F(Cli, AFileWithoutItsEndRecordIsRefusedUnlessForced) {
  const std::string cut = Dir.Write("cut.hex", ":040000001234561848\n:02400E00F23F7F\n");
  const std::string said = "cut.hex: has no end-of-file record; it may have been cut short";
  auto env = SimWith(std::vector<int>(1024, 0x3FFF), std::vector<int>(64, 0xFF));
  CliRun r = Run({"-p", "16F84A", "--yes", "--json", "program", cut}, env);
  EXPECT_EQ(r.Status, 3) << r.Err;
  EXPECT_NE(r.Err.find(said + " (--force programs it)"), std::string::npos) << r.Err;
  nlohmann::json j = nlohmann::json::parse(r.Out);
  ASSERT_TRUE(j["warnings"].is_array()) << r.Out;
  EXPECT_NE(j["warnings"][0].get<std::string>().find(said), std::string::npos) << r.Out;
  EXPECT_EQ(RomOf(Dir.Read("chip.txt")).at(0), 0x3FFF);

  r = Run({"-p", "16F84A", "--yes", "--force", "--json", "program", cut}, env);
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Err.find("has no end-of-file record"), std::string::npos) << r.Err;
  EXPECT_EQ(nlohmann::json::parse(r.Out)["warnings"].size(), 1u) << r.Out;
  EXPECT_EQ(RomOf(Dir.Read("chip.txt")).at(0), 0x3412);

  r = Run({"-p", "16F84A", "--json", "verify", cut}, env);
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(nlohmann::json::parse(r.Out)["warnings"].size(), 1u) << r.Out;
  // A whole file carries no warnings.
  r = Run({"-p", "16F84A", "--json", "verify", Dir.Write("whole.hex", Dir.Read("cut.hex") + ":00000001FF\n")}, env);
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_FALSE(nlohmann::json::parse(r.Out).contains("warnings")) << r.Out;
}
