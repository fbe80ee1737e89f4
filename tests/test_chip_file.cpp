// The chipinfo.cid that ships with the program.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

#include "AppHarness.h"
#include "base/TextFile.h"
#include "chipdb/ChipRecord.h"
#include "chipdb/SyntaxCheck.h"

namespace {

// QUENZIL_SOURCE_DIR is a string literal set by the build, so the tests find the file whatever
// directory they run from.
const std::string kShipped = std::string(QUENZIL_SOURCE_DIR) + "/data/chipinfo.cid";

TStringList ShippedLines() {
  TStringList lines;
  // A function that returns a value cannot use ASSERT; after a failed load the caller gets
  // whatever lines holds.
  EXPECT_TRUE(LoadLinesFromFile(kShipped, lines));
  return lines;
}

// The selector offers the file's order: family, then number, then suffix, so
// 16F54 comes before 16F505 and 18F452 before 18F1220.
TEST(ShippedChipFile, OffersTheChipsInNaturalOrder) {
  AppHarness h;
  // The controller works on a copy in the temporary directory, so the shipped file itself is not
  // touched. A file already there is replaced instead of making copy_file throw.
  std::filesystem::copy_file(kShipped, h.Dir.Path + "chipinfo.cid", std::filesystem::copy_options::overwrite_existing);
  TProjFm& fm = h.Create();
  ASSERT_TRUE(fm.CheckAndLoadChipData());
  using Key = std::vector<std::pair<long, std::string>>;  // digit runs by value, letters as text
  // The pattern splits a name into the longest runs of digits and of other characters. 16F505
  // gives 16, F and 505.
  const std::regex runs("[0-9]+|[^0-9]+");
  auto key = [&runs](const std::string& name) {
    Key k;
    for (std::sregex_iterator it(name.begin(), name.end(), runs), end; it != end; ++it) {
      const std::string part = it->str();
      // Comparing digit runs as numbers puts 54 before 505, where plain text order would put 505
      // first. Other runs all get -1 and are then compared by their text. A name that is the
      // beginning of another sorts first, so 16F84 comes before 16F84A.
      k.emplace_back(std::isdigit(static_cast<unsigned char>(part[0])) ? std::stol(part) : -1, part);
    }
    return k;
  };
  const TStringList& chips = fm.Ctl.ChipSelect.Items;
  // The lower bound keeps the loop below from passing on an empty or nearly empty list.
  ASSERT_GT(chips.size(), 50u);
  for (size_t i = 1; i < chips.size(); ++i)
    EXPECT_LT(key(chips[i - 1]), key(chips[i])) << chips[i - 1] << " " << chips[i];
  // The lookup gives the place in the selector, or -1 for a name it does not offer.
  auto at = [&](const char* name) { return fm.FindChipCBText(name); };
  EXPECT_LT(at("12F675"), at("16F54"));
  EXPECT_LT(at("16F54"), at("16F505"));
  EXPECT_LT(at("16F84"), at("16F84A"));
  EXPECT_LT(at("18F452"), at("18F1220"));
}

TEST(ShippedChipFile, PassesTheCheckWithEnoughChips) {
  TStringList lines = ShippedLines();
  std::string name;
  // The check returns -1 for a list without errors. The name it fills in is printed if the test
  // fails.
  EXPECT_EQ(SyntaxCheckChipList(lines, name), -1) << name;
  EXPECT_GE(OfferedChipNames(lines).size(), 100u);
}

TEST(ShippedChipFile, EveryRecordSelectsOnEveryBoard) {
  for (int board = 0; board <= 5; ++board) {
    // Each board gets a new harness, so no selection or message carries over from the board
    // before.
    AppHarness h;
    std::filesystem::copy_file(kShipped, h.Dir.Path + "chipinfo.cid",
                               std::filesystem::copy_options::overwrite_existing);
    TProjFm& fm = h.Create();
    // The board type must be set before the chip file is loaded, because it decides which chips
    // the selector offers.
    fm.Engine.SetBoardType(board);
    ASSERT_TRUE(fm.CheckAndLoadChipData());
    fm.FStartupPending = false;
    const int count = static_cast<int>(fm.Ctl.ChipSelect.Items.size());
    for (int i = 0; i < count; ++i) {
      fm.Ctl.ChipSelect.ItemIndex = i;
      fm.ChipSelectChange();
      const std::string chip = fm.Ctl.ChipSelect.Text();
      ASSERT_GT(fm.Chip.FRomSize, 0) << chip;
      ASSERT_FALSE(fm.Ctl.SocketPicture.empty()) << chip;
      int slots = 0;
      // Visible counts as 0 or 1, so slots ends up as the number of fuse lists shown for this
      // chip.
      for (const TFuseSlot& slot : fm.FuseEditFM.Slots) slots += slot.List.Visible;
      EXPECT_GT(slots, 0) << chip;
      // Every bit some option can clear is 1 in the erased word, so every
      // option stays reachable.
      for (const TFuseSlot& slot : fm.FuseEditFM.Slots) {
        for (const std::string& item : slot.List.Items) {
          // The code below reads one value from the end of the item, so items with an ampersand
          // are passed over.
          if (item.find('&') != std::string::npos) continue;
          int value = std::stoi(item.substr(item.size() - 4), nullptr, 16);
          int word = fm.Chip.FListFuse[slot.Tag];
          // The blank mask drops the high bits that the complement sets. With blank 3FFF, an
          // option 3FFE clears bit 0, so the left part is 0001; an erased word 3FFF has that bit
          // set and the result is 0. An erased word 3FFE would give 1 and fail.
          EXPECT_EQ(~value & fm.Chip.FRomBlank & ~fm.Chip.FFuseBlank[word], 0) << chip << " " << slot.Label.Caption;
        }
      }
    }
    // Flash-only boards drop the one-time-programmable parts.
    if (board == 0 || board == 5)
      EXPECT_EQ(fm.FindChipCBText("12C508"), -1);
    else
      EXPECT_NE(fm.FindChipCBText("12C508"), -1);
    EXPECT_TRUE(h.View.Messages.empty());
  }
}

// gputils' options of a chip: directive -> option -> (word address, value).
struct GpOption {
  int address;
  int value;
};
using GpSettings = std::map<std::string, std::map<std::string, GpOption>>;

// The shell returns a nonzero status when the command is not found, so a missing gpasm leads to a
// skipped test and not a failed one.
bool GpasmInstalled() { return std::system("gpasm -v >/dev/null 2>&1") == 0; }

GpSettings GpasmSettings(const std::string& chip) {
  GpSettings settings;
  FILE* pipe = popen(("gpasm -s -p " + chip).c_str(), "r");
  // An empty map stands for failure here and also for output with no option lines; the caller
  // asserts that it is not empty.
  if (!pipe) return settings;
  std::string text;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
  pclose(pipe);
  const std::regex word(R"(Config Word\s*: address = 0x([0-9A-Fa-f]+))");
  const std::regex directive(R"(Directive:\s*(\S+))");
  const std::regex option(R"(Option:\s*(\S+)\s*=\s*0x([0-9A-Fa-f]+))");
  // The address and directive are carried from their heading lines to the option lines below them.
  // After address 0x2007 and directive A, the line "Option: B = 0x3FFE" is stored as
  // settings[A][B] = {0x2007, 0x3FFE}.
  int address = 0;
  std::string current;
  for (const std::string& line : SplitLines(text)) {
    std::smatch m;
    if (std::regex_search(line, m, word))
      address = std::stoi(m[1], nullptr, 16);
    else if (std::regex_search(line, m, directive))
      current = m[1];
    else if (std::regex_search(line, m, option))
      settings[current][m[1]] = {address, std::stoi(m[2], nullptr, 16)};
  }
  return settings;
}

TEST(ShippedChipFile, SampleMatchesGputilsOptionValues) {
  if (!GpasmInstalled()) GTEST_SKIP() << "gputils is not installed";
  // The syntax check runs on the list before records are read from it, and the lambda lets the
  // finished list be const.
  const TStringList lines = [] {
    TStringList l = ShippedLines();
    std::string name;
    SyntaxCheckChipList(l, name);
    return l;
  }();
  TStringList names = OfferedChipNames(lines);
  for (std::string chip : {"16F84A", "16F628A", "16F877A", "12F675", "18F452"}) {
    // The position among the offered names is the index that FindRecordLine expects.
    int index = static_cast<int>(std::find(names.begin(), names.end(), chip) - names.begin());
    const TChipRecord record = ReadChipRecord(lines, FindRecordLine(lines, index));
    const bool sixteenBit = chip.rfind("18F", 0) == 0;
    const int width = sixteenBit ? 0xFFFF : 0x3FFF;
    GpSettings gp = GpasmSettings(chip);
    ASSERT_FALSE(gp.empty()) << chip;
    size_t options = 0;
    for (const TListLine& list : record.Lists) {
      ASSERT_TRUE(gp.count(list.Label)) << chip << " " << list.Label;
      const auto& gpOptions = gp[list.Label];
      // The mask gathers every bit that some option of this directive sets. On 18F chips gputils
      // gives bytes, so values at odd addresses move up by eight bits into the high half of the
      // word.
      int mask = 0;
      for (const auto& [name, option] : gpOptions) {
        int shift = sixteenBit ? 8 * (option.address & 1) : 0;
        mask |= option.value << shift;
      }
      for (const TListOption& option : list.Options) {
        ASSERT_TRUE(gpOptions.count(option.Name)) << chip << " " << list.Label << " " << option.Name;
        const GpOption& g = gpOptions.at(option.Name);
        // Words count from 1. For 18F chips two byte addresses share a word, so 0x300000 and
        // 0x300001 are word 1 and 0x300002 is word 2; for the others 0x2007 is word 1.
        const int word = sixteenBit ? (g.address - 0x300000) / 2 + 1 : g.address - 0x2007 + 1;
        EXPECT_EQ(list.Fuse, word) << chip << " " << list.Label;
        const int shift = sixteenBit ? 8 * (g.address & 1) : 0;
        const int value = std::stoi(option.Value, nullptr, 16);
        // Inside the mask the value must equal that of gputils, and outside it every bit must be
        // 1. With mask 0004 and a gputils value of 0, the file must hold 3FFB: 3FFB & 0004 is 0
        // and 3FFB | 0004 is 3FFF.
        EXPECT_EQ(value & mask, g.value << shift) << chip << " " << list.Label << " " << option.Name;
        EXPECT_EQ(value | mask, width) << chip << " " << list.Label << " " << option.Name;
        ++options;
      }
    }
    // The loop above showed that each option in the file is known to gputils. Equal counts then
    // show that the file leaves none out.
    size_t gpCount = 0;
    for (const auto& [name, opts] : gp) gpCount += opts.size();
    EXPECT_EQ(options, gpCount) << chip;
  }
}

TEST(ShippedChipFile, IsWhatTheScriptWritesFromGputils) {
  if (!GpasmInstalled() || std::system("python3 --version >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "gputils or python3 is not installed";
  TempDir dir;
  const std::string out = dir.Path + "chipinfo.cid";
  const std::string command =
      "python3 " + std::string(QUENZIL_SOURCE_DIR) + "/tools/make_chipinfo.py " + out + " >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // Binary mode keeps the line ends as they are, since the comparison is byte for byte.
  std::ifstream shipped(kShipped, std::ios::binary);
  const std::string expected((std::istreambuf_iterator<char>(shipped)), std::istreambuf_iterator<char>());
  // EXPECT_TRUE on the comparison avoids printing both whole files when they differ, as EXPECT_EQ
  // would.
  EXPECT_TRUE(dir.Read("chipinfo.cid") == expected) << "data/chipinfo.cid is out of date: rerun tools/make_chipinfo.py";
}

}  // namespace
