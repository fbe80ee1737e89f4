// The quenzil-cli program, run as a user runs it, against the simulated board
// (QUENZIL_COM<n>=sim): a program directory of its own and a chip in the
// simulated socket.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "TempDir.h"

// The chip file format of QUENZIL_SIM_CHIP: ROM words, EEPROM bytes, chip ID,
// configuration words.
inline std::string SimChip(const std::vector<int>& rom, const std::vector<int>& eeprom, int chipId) {
  auto line = [](const std::string& key, const std::vector<int>& values) {
    std::ostringstream out;
    out << key << std::hex;
    for (int v : values) out << ' ' << v;
    return out.str() + "\n";
  };
  // Configuration words as a 14-bit chip holds them.
  return "quenzil simulated chip\n" + line("rom", rom) + line("eeprom", eeprom) + line("chipid", {chipId}) +
         line("config", std::vector<int>(7, 0x3FFF));
}

// ROM words and EEPROM bytes of an INHX8M file for a 14-bit chip.
struct HexImage {
  std::map<int, int> Words;  // word address -> value
};
inline HexImage ReadHex(const std::string& text) {
  HexImage image;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() < 11 || line[0] != ':') continue;
    auto byte = [&](size_t i) { return std::stoi(line.substr(1 + 2 * i, 2), nullptr, 16); };
    const int count = byte(0), address = byte(1) * 256 + byte(2), type = byte(3);
    if (type != 0) continue;
    for (int i = 0; i + 1 < count; i += 2) image.Words[(address + i) / 2] = byte(4 + i) | byte(5 + i) << 8;
  }
  return image;
}

// An INHX8M file of ROM words from address 0, eight words a record.
inline std::string HexOfWords(const std::vector<int>& words) {
  std::string text;
  for (size_t at = 0; at < words.size(); at += 8) {
    const size_t n = std::min<size_t>(8, words.size() - at);
    std::vector<int> bytes = {static_cast<int>(2 * n), static_cast<int>(2 * at) >> 8, static_cast<int>(2 * at) & 0xFF,
                              0};
    for (size_t i = 0; i < n; ++i) bytes.insert(bytes.end(), {words[at + i] & 0xFF, words[at + i] >> 8});
    int sum = 0;
    char hex[4];
    text += ':';
    for (int b : bytes) {
      sum += b;
      std::snprintf(hex, sizeof hex, "%02X", b);
      text += hex;
    }
    std::snprintf(hex, sizeof hex, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
    text += std::string(hex) + "\n";
  }
  return text + ":00000001FF\n";
}

class Cli : public ::testing::Test {
 protected:
  // A program directory of its own: the program, the shipped chip list, and
  // room for a pro.dat.
  static void SetUpTestSuite() {
    Home = new TempDir;
    std::error_code ec;
    std::filesystem::create_hard_link(QUENZIL_CLI, Home->Path + "quenzil-cli", ec);
    if (ec) std::filesystem::copy_file(QUENZIL_CLI, Home->Path + "quenzil-cli");
    std::filesystem::copy_file(std::string(QUENZIL_SOURCE_DIR) + "/data/chipinfo.cid", Home->Path + "chipinfo.cid");
  }
  static void TearDownTestSuite() { delete Home; }

  CliRun Run(const std::vector<std::string>& args, std::map<std::string, std::string> env = {}) {
    CliProcess p(Program(), args, env);
    return p.Wait();
  }
  static std::string Program() { return Home->Path + "quenzil-cli"; }

  // A 16F84A in the simulated board's socket with these contents.
  std::map<std::string, std::string> SimWith(const std::vector<int>& rom, const std::vector<int>& eeprom = {},
                                             int chipId = 0x0560) {
    Dir.Write("chip.txt", SimChip(rom, eeprom, chipId));
    return {{"QUENZIL_COM1", "sim"}, {"QUENZIL_SIM_CHIP", Dir.Path + "chip.txt"}};
  }

  // The environment that shows port's simulated board to a run on that port
  // alone (with a "%n" chip file, that board's own chip).
  static std::map<std::string, std::string> BoardEnv(std::map<std::string, std::string> env, const std::string& port) {
    env["QUENZIL_COM" + port] = "sim";
    return env;
  }

  static inline TempDir* Home = nullptr;
  TempDir Dir;
};

inline std::vector<int> Counting(int n, int mask) {
  std::vector<int> v;
  for (int i = 0; i < n; ++i) v.push_back((i * 37 + 5) & mask);
  return v;
}
