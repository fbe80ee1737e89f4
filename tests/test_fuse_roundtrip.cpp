// Every option of every setting of every shipped chip, chosen and built into
// the configuration words, reads back as the same option.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>

#include "AppHarness.h"
#include "base/TextFile.h"
#include "config/FuseModel.h"

namespace {

// The first option that sets the same bits of the setting as option index:
// options that differ only outside the mask cannot be told apart in a word.
int FirstEquivalent(const TStringList& items, int index, int romBlank) {
  TFuseMasks m = FuseListMasks(items, romBlank);
  auto key = [&](int i) {
    TFuseItemValue v = FuseItemValue(items[i]);
    return std::pair(v.V1 & m.Mask1, v.TwoPart ? v.V2 & m.Mask2 : -1);
  };
  for (int i = 0; i < index; ++i)
    if (key(i) == key(index)) return i;
  return index;
}

bool OnlyOnWordOne(const TStringList& items, int listFuse) {
  if (listFuse == 1) return true;
  return std::none_of(items.begin(), items.end(), [](const std::string& i) { return FuseItemValue(i).TwoPart; });
}

// The shipped chip list with every record offered to the selector.
bool ShippedChipsAllIncluded(TStringList& lines, int& records, int& listLines) {
  if (!LoadLinesFromFile(QUENZIL_SOURCE_DIR "/data/chipinfo.cid", lines)) return false;
  records = listLines = 0;
  for (std::string& line : lines) {
    std::string key;
    for (char c : line)
      if (c > 32 && static_cast<unsigned char>(c) < 128) key += static_cast<char>(std::toupper(c));
    if (key.rfind("CHIPNAME=", 0) == 0) ++records;
    if (key.rfind("INCLUDE=", 0) == 0) line = "INCLUDE=Y";
    if (key.rfind("LIST", 0) == 0) ++listLines;
  }
  return true;
}

}  // namespace

TEST(FuseRoundTrip, EveryOptionOfEveryShippedChipReadsBack) {
  TStringList lines;
  int records = 0, listLines = 0;
  if (!ShippedChipsAllIncluded(lines, records, listLines)) GTEST_SKIP() << "no data/chipinfo.cid";
  AppHarness h;
  h.Dir.WriteLines("chipinfo.cid", lines);
  TProjFm& fm = h.Start();
  const int chips = static_cast<int>(fm.Ctl.ChipSelect.Items.size());
  ASSERT_EQ(chips, records);

  std::vector<std::string> faults;
  int settings = 0, options = 0;
  TFuseEditFM& f = fm.FuseEditFM;
  for (int chip = 0; chip < chips; ++chip) {
    fm.Ctl.ChipSelect.ItemIndex = chip;
    fm.ChipSelectChange();
    const std::string name = fm.Ctl.ChipSelect.Items[chip];
    for (TFuseSlot& slot : f.Slots) {
      if (!slot.List.Visible || slot.List.Items.empty()) continue;
      // Two-part values off word 1 change no word by design: nothing to read back.
      ++settings;
      if (!OnlyOnWordOne(slot.List.Items, fm.Chip.FListFuse[slot.Tag])) continue;
      for (int option = 0; option < static_cast<int>(slot.List.Items.size()); ++option) {
        ++options;
        f.DefButtClick();
        slot.List.ItemIndex = option;
        std::vector<int> chosen;
        for (const TFuseSlot& s : f.Slots) chosen.push_back(s.List.ItemIndex);
        fm.CreateFuseValueFromFuseEdits();
        const auto words = fm.Config.FFuse;

        for (TFuseSlot& s : f.Slots) s.List.ItemIndex = -1;  // a list that matches nothing shows up
        fm.UpdateFuses();
        for (const TFuseSlot& s : f.Slots) {
          if (s.List.Items.empty()) continue;
          int want = FirstEquivalent(s.List.Items, chosen[s.Tag - 1], fm.Chip.FRomBlank);
          if (s.List.ItemIndex != want) {
            std::ostringstream out;
            out << name << " LIST" << slot.Tag << " option " << option << ": LIST" << s.Tag << " reads back "
                << s.List.ItemIndex << ", not " << want;
            faults.push_back(out.str());
          }
        }
        fm.CreateFuseValueFromFuseEdits();
        if (fm.Config.FFuse != words) faults.push_back(name + " LIST" + std::to_string(slot.Tag) + ": words change");
      }
    }
  }
  EXPECT_EQ(settings, listLines) << "every setting of every chip was tried";
  std::string first;
  for (size_t i = 0; i < std::min<size_t>(faults.size(), 20); ++i) first += faults[i] + "\n";
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults over " << options << " options, first:\n" << first;
}
