// The fuse model: options to configuration words and back, the fuse editor's
// own handlers and the small text helpers.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "config/FuseModel.h"
#include "config/TFuseEditFM.h"

namespace {

using Options = std::vector<std::pair<std::string, std::string>>;

TStringList Items(const Options& options) {
  TStringList items;
  for (const auto& [name, value] : options) items.push_back(FuseItemText(name, value));
  return items;
}

// A chip's settings in the fuse editor: slot n is LIST line n on word m.
struct Chip {
  TFuseEditFM Form;
  TListFuseWords ListFuse{};
  TFuseBlankWords Blank{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  int RomBlank = 0x3FFF;

  void Add(int n, int word, const std::string& label, const Options& options) {
    ListFuse[n] = word;
    Form.FillSlot(n, label, Items(options));
  }
  void Choose(int n, int index) { Form.Slots[n - 1].List.ItemIndex = index; }
  int Chosen(int n) const { return Form.Slots[n - 1].List.ItemIndex; }
  TFuseWords Build() const { return BuildFuseWords(Form.Slots, ListFuse, Blank); }
  void Match(const TFuseWords& words) { SelectFuseOptions(Form.Slots, ListFuse, words, RomBlank); }
};

// The example 14-bit chip with one configuration word.
void AddMidRange(Chip& c) {
  c.Blank[1] = 0x3FFF;
  c.Add(1, 1, "WDT", {{"Enabled", "3FFF"}, {"Disabled", "3FFB"}});
  c.Add(2, 1, "PWRTE", {{"Disabled", "3FFF"}, {"Enabled", "3FF7"}});
  c.Add(3, 1, "Oscillator", {{"RC", "3FFF"}, {"HS", "3FFE"}, {"XT", "3FFD"}, {"LP", "3FFC"}});
  c.Add(4, 1, "Code Protect", {{"Disabled", "3FFF"}, {"Enabled", "000F"}});
}

TFuseWords Words(std::initializer_list<std::pair<int, int>> set) {
  TFuseWords w{};
  w.fill(0xFFFF);
  for (auto [k, v] : set) w[k] = v;
  return w;
}

}  // namespace

TEST(FuseModel, WorkedExampleBothDirections) {
  Chip c;
  AddMidRange(c);
  c.Choose(1, 1);  // WDT Disabled
  c.Choose(3, 2);  // XT
  EXPECT_EQ(c.Build()[1], 0x3FF9);

  c.Form.DefButtClick();
  c.Match(Words({{1, 0x3FF9}}));
  EXPECT_EQ(c.Chosen(1), 1);
  EXPECT_EQ(c.Chosen(2), 0);
  EXPECT_EQ(c.Chosen(3), 2);
  EXPECT_EQ(c.Chosen(4), 0);
}

TEST(FuseModel, MasksAreTheBitsClearedByAnyOption) {
  struct Case {
    Options options;
    int romBlank;
    int mask1, mask2;
  };
  const Case cases[] = {
      {{{"Enabled", "3FFF"}, {"Disabled", "3FFB"}}, 0x3FFF, 0x0004, 0},
      {{{"RC", "3FFF"}, {"HS", "3FFE"}, {"XT", "3FFD"}, {"LP", "3FFC"}}, 0x3FFF, 0x0003, 0},
      {{{"Disabled", "3FFF"}, {"Enabled", "000F"}}, 0x3FFF, 0x3FF0, 0},
      // Bits above the word width are no part of a mask.
      {{{"Off", "FFFF"}, {"On", "F7FE"}}, 0x0FFF, 0x0801, 0},
      {{{"A", "3FFF&3FFF"}, {"B", "3FFC&3FFE"}, {"C", "3FFB"}}, 0x3FFF, 0x0007, 0x0001},
  };
  for (const Case& k : cases) {
    TFuseMasks m = FuseListMasks(Items(k.options), k.romBlank);
    EXPECT_EQ(m.Mask1, k.mask1) << k.options[0].first;
    EXPECT_EQ(m.Mask2, k.mask2) << k.options[0].first;
  }
}

TEST(FuseModel, ItemTextHidesTheValueAndGivesItBack) {
  std::string item = FuseItemText("XT", "3FFD");
  EXPECT_EQ(item, "XT" + std::string(40, ' ') + "3FFD");
  EXPECT_EQ(FuseItemName(item), "XT");
  TFuseItemValue v = FuseItemValue(item);
  EXPECT_FALSE(v.TwoPart);
  EXPECT_EQ(v.V1, 0x3FFD);

  std::string two = FuseItemText("Ext RC  out", "3Ffc&3FFE");
  EXPECT_EQ(FuseItemName(two), "Ext RC  out");
  v = FuseItemValue(two);
  EXPECT_TRUE(v.TwoPart);
  EXPECT_EQ(v.V1, 0x3FFC);
  EXPECT_EQ(v.V2, 0x3FFE);

  // A malformed short item reads as nothing, never outside the text.
  EXPECT_EQ(FuseItemValue("&").V1, 0);
  EXPECT_EQ(FuseItemValue("").V1, 0);
}

TEST(FuseModel, TwoPartOptionsOnWordOneSetBothWords) {
  Chip c;
  c.Blank[1] = 0x3FFF;
  c.Blank[2] = 0x3FFF;
  c.Add(1, 1, "Oscillator", {{"LP", "3FFF&3FFF"}, {"INTRC", "3FFC&3FFE"}, {"HS", "3FFE&3FFF"}});
  c.Add(2, 2, "BOR", {{"On", "3FFF"}, {"Off", "3FFD"}});
  c.Choose(1, 1);
  c.Choose(2, 1);
  TFuseWords w = c.Build();
  EXPECT_EQ(w[1], 0x3FFC);
  EXPECT_EQ(w[2], 0x3FFC);  // 3FFE from the oscillator AND 3FFD from BOR

  c.Form.DefButtClick();
  c.Match(w);
  EXPECT_EQ(c.Chosen(1), 1);
  EXPECT_EQ(c.Chosen(2), 1);

  // Word 2 decides between options whose word 1 parts agree.
  c.Match(Words({{1, 0x3FFF}, {2, 0x3FFF}}));
  EXPECT_EQ(c.Chosen(1), 0);
  c.Match(Words({{1, 0x3FFE}, {2, 0x3FFF}}));
  EXPECT_EQ(c.Chosen(1), 2);
}

TEST(FuseModel, TwoPartOptionsOnOtherWordsLeaveTheWordsAlone) {
  Chip c;
  c.Blank[1] = 0x3FFF;
  c.Blank[2] = 0x3FFF;
  c.Add(1, 2, "Split", {{"P", "3FFF&3FFF"}, {"Q", "3FEF&3FF7"}});
  c.Choose(1, 1);
  TFuseWords w = c.Build();
  EXPECT_EQ(w[1], 0x3FFF);
  EXPECT_EQ(w[2], 0x3FFF);

  // Matched against word 2, with a second half that must be 0 within its mask.
  c.Choose(1, 0);
  c.Match(Words({{1, 0x3FFF}, {2, 0x3FEF}}));
  EXPECT_EQ(c.Chosen(1), 1);
  c.Match(Words({{1, 0x3FFF}, {2, 0x3FFF}}));
  EXPECT_EQ(c.Chosen(1), 1) << "P's second half is not 0 in its mask: no match, selection kept";
}

TEST(FuseModel, WordsWithoutSettingsKeepTheirErasedValues) {
  Chip c;
  c.RomBlank = 0xFFFF;
  c.Blank = {0xFFFF, 0xFFFF, 0x0F0F, 0x1234, 0xFF00, 0x00FF, 0xC0FF, 0xABCD};
  c.Add(1, 1, "OSC", {{"HS", "FFFF"}, {"XT", "FFFE"}});
  c.Add(2, 6, "CP", {{"Off", "FFFF"}, {"On", "FFBF"}});
  c.Add(3, 9, "Odd word", {{"A", "FFFF"}, {"B", "FF7F"}});  // not 1..6: word 7
  c.Choose(1, 1);
  c.Choose(2, 1);
  c.Choose(3, 1);
  TFuseWords w = c.Build();
  EXPECT_EQ(w[1], 0xFFFE);
  EXPECT_EQ(w[2], 0x0F0F);
  EXPECT_EQ(w[3], 0x1234);
  EXPECT_EQ(w[4], 0xFF00);
  EXPECT_EQ(w[5], 0x00FF);
  EXPECT_EQ(w[6], 0xC0BF);
  EXPECT_EQ(w[7], 0xAB4D);

  c.Form.DefButtClick();
  c.Match(w);
  EXPECT_EQ(c.Chosen(1), 1);
  EXPECT_EQ(c.Chosen(2), 1);
  EXPECT_EQ(c.Chosen(3), 1);
}

TEST(FuseModel, AValueMatchingNoOptionKeepsTheSelection) {
  Chip c;
  AddMidRange(c);
  c.Choose(4, 1);                 // Code Protect Enabled
  c.Choose(3, 3);                 // LP
  c.Match(Words({{1, 0x123F}}));  // 1230 within 3FF0 is neither 3FF0 nor 0000
  EXPECT_EQ(c.Chosen(4), 1);
  EXPECT_EQ(c.Chosen(3), 0) << "the oscillator still matches: RC";
  // Confirming rebuilds the word from the selections and erased bits.
  EXPECT_EQ(c.Build()[1], 0x000F);
}

TEST(FuseModel, UnusedAndHiddenSlotsTakeNoPart) {
  Chip c;
  AddMidRange(c);
  c.Form.Slots[5].List.Items = Items({{"Stray", "0000"}});  // hidden slot 6
  c.Form.Slots[5].List.ItemIndex = 0;
  EXPECT_EQ(c.Build()[1], 0x3FFF);
  c.Match(Words({{1, 0x3FFF}}));
  EXPECT_EQ(c.Form.Slots[10].List.ItemIndex, -1);

  c.Form.ResetFuseEdits();
  for (const TFuseSlot& slot : c.Form.Slots) {
    EXPECT_TRUE(slot.List.Items.empty());
    EXPECT_FALSE(slot.List.Visible);
    EXPECT_TRUE(slot.Label.Caption.empty());
  }
  EXPECT_FALSE(c.Form.IDedit.Visible);
  EXPECT_FALSE(c.Form.IDLabel.Visible);
}

TEST(FuseEditForm, DefaultSelectsFirstOptionsAndErasesTheId) {
  Chip c;
  AddMidRange(c);
  c.Choose(1, 1);
  c.Choose(3, 3);
  c.Form.IDedit.Text = "1234";
  c.Form.DefButtClick();
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(c.Chosen(n), 0);
  EXPECT_EQ(c.Chosen(5), -1);
  EXPECT_EQ(c.Form.IDedit.Text, "FFFF");
  c.Form.IDedit.MaxLength = 8;
  c.Form.DefButtClick();
  EXPECT_EQ(c.Form.IDedit.Text, "FFFFFFFF");
}

TEST(FuseEditForm, IdFillsAtTheEndOnOpenAndInFrontOnClose) {
  struct Case {
    std::string text;
    int maxLength;
    std::string opened, closed;
  };
  const Case cases[] = {
      {"12", 4, "12FF", "FF12"},
      {"", 4, "FFFF", "FFFF"},
      {"ABCD", 4, "ABCD", "ABCD"},
      {"1", 8, "1FFFFFFF", "FFFFFFF1"},
  };
  for (const Case& k : cases) {
    TFuseEditFM form;
    form.IDedit.MaxLength = k.maxLength;
    form.IDedit.Text = k.text;
    form.FormActivate();
    EXPECT_EQ(form.IDedit.Text, k.opened);
    form.IDedit.Text = k.text;
    form.FormClose();
    EXPECT_EQ(form.IDedit.Text, k.closed);
  }
}

TEST(FuseEditForm, IdKeyFilterTakesHexDigitsInUpperCase) {
  const std::pair<char, char> keys[] = {{'0', '0'}, {'9', '9'},   {'A', 'A'},   {'F', 'F'}, {'a', 'A'},
                                        {'f', 'F'}, {'\b', '\b'}, {'\r', '\r'}, {'g', 0},   {'G', 0},
                                        {' ', 0},   {'-', 0},     {'\x1b', 0},  {'x', 0}};
  TFuseEditFM form;
  for (auto [typed, kept] : keys) {
    char key = typed;
    form.IDeditKeyPress(key);
    EXPECT_EQ(key, kept) << int(typed);
  }
}

TEST(FuseModel, DecToBinaryWidths) {
  struct Case {
    int value, width;
    std::string bits;
  };
  const Case cases[] = {
      {2, 2, "10"},
      {2, 3, "00000000000010"},
      {7, 2, "11"},
      {0x5, 4, "0101"},
      {0x15, 5, "10101"},
      {0x1FF, 8, "11111111"},
      {0x3FF9, 14, "11111111111001"},
      {0x3FF9, 16, "11111111111001"},
      {0x1555, 13, "1010101010101"},
      {0x0AAA, 12, "101010101010"},
      {0x2AA, 10, "1010101010"},
      {0x555, 11, "10101010101"},
      {0x41, 7, "1000001"},
  };
  for (const Case& k : cases) EXPECT_EQ(DecToBinary(k.value, k.width), k.bits) << k.value << " " << k.width;
}
