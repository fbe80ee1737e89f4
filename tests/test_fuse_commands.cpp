// The Fuses command and the value viewer, driven through the controller.
#include <gtest/gtest.h>

#include "AppHarness.h"
#include "config/FuseModel.h"

namespace {

TStringList Items(std::initializer_list<std::pair<const char*, const char*>> options) {
  TStringList items;
  for (auto [name, value] : options) items.push_back(FuseItemText(name, value));
  return items;
}

// The controller with the example 14-bit chip selected and a blank image, as
// chip selection and a load leave it.
struct FuseApp : AppHarness {
  TProjFm& fm;
  FuseApp() : fm(Create()) {
    fm.Ctl.ChipSelect.Items = {"16F84A"};
    fm.Ctl.ChipSelect.ItemIndex = 0;
    fm.Chip.FRomBlank = 0x3FFF;
    fm.Chip.FFuseCount = 1;
    fm.Chip.FFuseBlank = {0xFFFF, 0x3FFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    TFuseEditFM& f = fm.FuseEditFM;
    f.ResetFuseEdits();
    f.IDedit.MaxLength = 4;
    f.IDedit.Visible = f.IDLabel.Visible = true;
    const std::pair<const char*, TStringList> settings[] = {
        {"WDT", Items({{"Enabled", "3FFF"}, {"Disabled", "3FFB"}})},
        {"PWRTE", Items({{"Disabled", "3FFF"}, {"Enabled", "3FF7"}})},
        {"Oscillator", Items({{"RC", "3FFF"}, {"HS", "3FFE"}, {"XT", "3FFD"}, {"LP", "3FFC"}})},
        {"Code Protect", Items({{"Disabled", "3FFF"}, {"Enabled", "000F"}})},
    };
    for (int n = 1; n <= 4; ++n) {
      fm.Chip.FListFuse[n] = 1;
      f.FillSlot(n, settings[n - 1].first, settings[n - 1].second);
    }
    f.IDedit.Text = "FFFF";
    for (int k = 1; k <= 7; ++k) fm.Config.FFuse[k] = fm.Chip.FFuseBlank[k];
    fm.Image.FRomData.assign(0x400, 16383);
    fm.Ctl.AutoUpdateFiles1.Checked = false;
  }
  int Chosen(int n) const { return fm.FuseEditFM.Slots[n - 1].List.ItemIndex; }
  void Choose(int n, int index) { fm.FuseEditFM.Slots[n - 1].List.ItemIndex = index; }
};

const char* const AutoUpdateQuestion =
    "Auto File Update is enabled.\r\rAny ID / FUSE data you change will not be programmed because all\r"
    "file data will be reloaded at time of programming.\r\rDo you want to un-check this feature?";

}  // namespace

TEST(FuseButt, RefusesWithoutChipOrData) {
  FuseApp a;
  a.fm.Image.FRomData.clear();
  a.fm.FuseButtClick();
  EXPECT_EQ(a.View.Texts(), TStringList{"No fuse data"});
  a.fm.Image.FEepromData = {255};  // EEPROM alone is data
  a.fm.FuseButtClick();
  EXPECT_EQ(a.View.ShownDialogs.size(), 1u);

  a.fm.Ctl.ChipSelect.ItemIndex = -1;
  a.fm.FuseButtClick();
  EXPECT_EQ(a.View.Messages.back().Text, "Please select a processor");
  EXPECT_EQ(a.View.Messages.back().Type, mtInformation);
  EXPECT_EQ(a.View.ShownDialogs.size(), 1u);
}

TEST(FuseButt, RightAfterSelectingAChipThereIsNoFuseData) {
  AppHarness h;  // its chip list holds the example chip
  TProjFm& fm = h.Start();
  fm.Ctl.ChipSelect.ItemIndex = 0;
  fm.ChipSelectChange();
  ASSERT_TRUE(fm.FuseEditFM.Slots[3].List.Visible);
  h.View.Messages.clear();
  fm.FuseButtClick();
  fm.FuseValue1Click();
  EXPECT_EQ(h.View.Texts(), (TStringList{"No fuse data", "No data available"}));
  EXPECT_TRUE(h.View.ShownDialogs.empty());
}

TEST(FuseButt, OkBuildsTheWordsAndFillsTheIdInFront) {
  FuseApp a;
  a.fm.Config.FFuse[1] = 0x0000;  // whatever was there: OK rebuilds from the selections
  a.fm.Config.FFuse[3] = 0x1234;
  a.fm.FuseEditFM.IDedit.Text = "12";
  std::string shownId;
  a.View.OnShowModal = [&](TForm& form) {
    auto& f = dynamic_cast<TFuseEditFM&>(form);
    shownId = f.IDedit.Text;
    f.IDedit.Text = "12";  // the user shortens it again
    f.Slots[0].List.ItemIndex = 1;
    f.Slots[2].List.ItemIndex = 2;
    return mrOk;
  };
  a.fm.FuseButtClick();
  EXPECT_EQ(shownId, "12FF");
  EXPECT_EQ(a.fm.FuseEditFM.IDedit.Text, "FF12");
  EXPECT_EQ(a.fm.Config.FFuse[1], 0x3FF9);
  EXPECT_EQ(a.fm.Config.FFuse[3], 0xFFFF) << "a word no setting refers to is erased";
  EXPECT_TRUE(a.View.Messages.empty());
}

TEST(FuseButt, CancelRestoresWordsAndIdEvenAfterDefault) {
  FuseApp a;
  a.fm.Config.FFuse[1] = 0x3FF9;  // as loaded from a file
  a.fm.FuseEditFM.IDedit.Text = "12";
  a.fm.UpdateFuses();
  ASSERT_EQ(a.Chosen(1), 1);
  ASSERT_EQ(a.Chosen(3), 2);
  a.View.OnShowModal = [](TForm& form) {
    auto& f = dynamic_cast<TFuseEditFM&>(form);
    f.DefButtClick();
    f.Slots[3].List.ItemIndex = 1;
    return mrCancel;
  };
  a.fm.FuseButtClick();
  EXPECT_EQ(a.fm.Config.FFuse[1], 0x3FF9);
  EXPECT_EQ(a.fm.FuseEditFM.IDedit.Text, "12");
  EXPECT_EQ(a.Chosen(1), 1);
  EXPECT_EQ(a.Chosen(2), 0);
  EXPECT_EQ(a.Chosen(3), 2);
  EXPECT_EQ(a.Chosen(4), 0);
}

TEST(FuseButt, AutoUpdateQuestion) {
  struct Case {
    TModalResult answer;
    bool shown;
    bool stillTicked;
  };
  for (Case k : {Case{mrCancel, false, true}, Case{mrYes, true, false}, Case{mrNo, true, true}}) {
    FuseApp a;
    a.fm.Ctl.AutoUpdateFiles1.Checked = true;
    a.View.Answers = {k.answer};
    a.View.OnShowModal = [](TForm&) { return mrOk; };
    a.fm.Config.FFuse[1] = 0x1111;
    a.fm.FuseButtClick();
    ASSERT_EQ(a.View.Messages.size(), 1u);
    EXPECT_EQ(a.View.Messages[0].Text, AutoUpdateQuestion);
    EXPECT_EQ(a.View.Messages[0].Type, mtInformation);
    EXPECT_EQ(a.View.Messages[0].Buttons, mbYesNoCancel);
    EXPECT_EQ(a.View.ShownDialogs.size(), k.shown ? 1u : 0u) << k.answer;
    EXPECT_EQ(a.fm.Ctl.AutoUpdateFiles1.Checked, k.stillTicked) << k.answer;
    EXPECT_EQ(a.fm.Config.FFuse[1], k.shown ? 0x3FFF : 0x1111) << k.answer;
  }
}

// New settings or a new ID confirmed with OK are changes to the image, so the
// save question guards them; OK without a change and Cancel are not.
TEST(FuseButt, ConfirmedChangesCountAsChangesToTheImage) {
  struct Case {
    const char* What;
    int Option;  // chosen in the WDT setting
    const char* Id;
    TModalResult Result;
    bool Changed;
  };
  const Case cases[] = {
      {"nothing changed", 0, "FFFF", mrOk, false},
      {"a setting", 1, "FFFF", mrOk, true},
      {"the ID", 0, "12", mrOk, true},
      {"cancelled", 1, "12", mrCancel, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    FuseApp a;
    a.View.OnShowModal = [&](TForm& form) {
      auto& f = dynamic_cast<TFuseEditFM&>(form);
      f.Slots[0].List.ItemIndex = c.Option;
      f.IDedit.Text = c.Id;
      return c.Result;
    };
    a.fm.FuseButtClick();
    EXPECT_EQ(a.fm.Image.FDataChanged, c.Changed);
    // Closing then asks first.
    a.View.Answers = {mrCancel};
    EXPECT_EQ(a.fm.Close(), !c.Changed);
    EXPECT_EQ(a.View.Shown("Data file has changed. Do you wish to save it?"), c.Changed);
  }
}

TEST(FuseButt, UpdateIdEditFillsInFront) {
  FuseApp a;
  a.fm.FuseEditFM.IDedit.Text = "A";
  a.fm.UpdateIDedit();
  EXPECT_EQ(a.fm.FuseEditFM.IDedit.Text, "FFFA");
  a.fm.FuseEditFM.IDedit.MaxLength = 8;
  a.fm.FuseEditFM.IDedit.Text = "1234";
  a.fm.UpdateIDedit();
  EXPECT_EQ(a.fm.FuseEditFM.IDedit.Text, "FFFF1234");
}

TEST(FuseValue, NothingLoadedAnswersNoDataAvailable) {
  FuseApp a;
  a.fm.Image.FRomData.clear();
  a.fm.FuseValue1Click();
  a.fm.ReadCalibrationWords1Click();
  EXPECT_EQ(a.View.Texts(), (TStringList{"No data available", "No data available"}));
  EXPECT_TRUE(a.View.ShownDialogs.empty());
}

TEST(FuseValue, ShowsOneRowPerWordAndCalibrationFromWordsTwoAndThree) {
  FuseApp a;
  a.fm.Config.FFuse = {0, 0x3FF9, 0x3480, 0x0C, 0xFFFF, 0xABCD, 0xFFFF, 0x0F0F};
  int shownRows = -1;
  a.View.OnShowModal = [&](TForm& form) {
    shownRows = 0;
    for (const TFuseValRow& row : dynamic_cast<TFuseValFm&>(form).Rows) {
      EXPECT_EQ(row.Label.Visible, row.FuseLabel.Visible);
      shownRows += row.FuseLabel.Visible;
    }
    return mrOk;
  };
  const TFuseValFm& v = a.fm.FuseValFm;
  for (int count : {1, 2, 7}) {
    a.fm.Chip.FFuseCount = count;
    a.fm.FuseValue1Click();
    EXPECT_EQ(shownRows, count);
    EXPECT_EQ(v.Caption, "Fuse Value(s)");
  }
  const char* values[] = {"3FF9", "3480", "000C", "FFFF", "ABCD", "FFFF", "0F0F"};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(v.Rows[k].FuseLabel.Caption, values[k]);

  a.fm.Chip.FFuseCount = 7;
  a.fm.ReadCalibrationWords1Click();
  EXPECT_EQ(shownRows, 2);
  EXPECT_EQ(v.Caption, "CAL Value(s)");
  EXPECT_EQ(v.Rows[0].Label.Caption, "CAL 1");
  EXPECT_EQ(v.Rows[1].Label.Caption, "CAL 2");
  EXPECT_EQ(v.Rows[0].FuseLabel.Caption, "3480");
  EXPECT_EQ(v.Rows[1].FuseLabel.Caption, "000C");

  a.fm.FuseValue1Click();
  EXPECT_EQ(v.Rows[0].Label.Caption, "Fuse 1");
  EXPECT_EQ(v.Rows[1].Label.Caption, "Fuse 2");
  EXPECT_EQ(v.Rows[6].Label.Caption, "Fuse 7");
  EXPECT_EQ(v.Rows[0].FuseLabel.Caption, "3FF9");
}
