// The OSCAL word and bandgap bits: the instruction-form question, the dialog's
// rules, the OSCAL command, the insert options and the check that
// programming runs against the chip's own values.
#include <gtest/gtest.h>

#include "SimBoardRig.h"
#include "protocol/WireProtocol.h"

namespace {

// A chip of the shipped list on a running board, its image blank-filled.
struct CalRig : SimBoardRig {
  // The chip must be selected before the memory is reset, since its record gives the image its
  // size and blank word. Oscal and SetOscal rely on the image having at least one word.
  explicit CalRig(const std::string& name) {
    UseShippedChipFile();
    Start();
    EXPECT_TRUE(SelectChip(name)) << name;
    Fm->ResetCodeMemory(true, false);
  }
  // The calibration word is the last word of the ROM image. On a chip without calibration, such as
  // the 16F84A, this is just an ordinary program word.
  int Oscal() { return Fm->Image.FRomData.back(); }
  void SetOscal(int word) { Fm->Image.FRomData.back() = word; }
  // The configuration block a chip with these values reports.
  void ChipReports(int calibrationByte, int configWord1) {
    // Words are stored low byte first. ChipReports(0x48, 0x21FF) puts FF at 10 and 21 at 11 for
    // configuration word 1, and 48 at 24 for the calibration byte; the rest stays zero.
    std::string block(kConfigBlockSize, '\0');
    block[10] = static_cast<char>(configWord1 & 0xFF);
    block[11] = static_cast<char>(configWord1 >> 8);
    block[24] = static_cast<char>(calibrationByte);
    // The upper byte is 0x34 for all chips here. The 12C508 case still expects 0x0C48 after an
    // insert, so the instruction byte must not be taken from this place.
    block[25] = 0x34;
    Fm->Engine.SetConfigBlock(block);
  }
  // Searches inside the lines, so the word may stand in any column.
  bool CodeLinesShow(const std::string& text) {
    for (const std::string& line : Fm->FCodeLines)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
};

// The text names the current upper byte, so it fits only images whose last word is 0x3Fxx.
const char* const kRetlwQuestion =
    "The OSCAL value should be in the form of a RETLW instruction [ 34xx ]\r\rCurrently [ 3Fxx ]\r\rDo you want this "
    "changed?";

}  // namespace

TEST(CheckOscalValue, AsksForTheInstructionFormAndActsOnTheAnswer) {
  struct Case {
    const char* chip;
    int word;
    TModalResult answer;
    bool result;
    int after;
    const char* question;  // nullptr: none asked
  };
  // Yes swaps the upper byte and keeps the lower one: 0x3FFF becomes 0x34FF, and on the 12-bit
  // chip 0x0FFF becomes 0x0CFF. No keeps the word but still goes on; only Cancel returns false,
  // which tells the caller to stop.
  const Case cases[] = {
      {"12F675", 0x3FFF, mrYes, true, 0x34FF, kRetlwQuestion},
      {"12F675", 0x3FFF, mrNo, true, 0x3FFF, kRetlwQuestion},
      {"12F675", 0x3FFF, mrCancel, false, 0x3FFF, kRetlwQuestion},
      {"12F675", 0x3460, mrYes, true, 0x3460, nullptr},
      {"12C508", 0x0C5A, mrYes, true, 0x0C5A, nullptr},
      {"12C508", 0x0FFF, mrYes, true, 0x0CFF,
       "The OSCAL value should be in the form of a MOVLW instruction [ 0Cxx ]\r\rCurrently [ 0Fxx ]\r\rDo you want "
       "this changed?"},
      {"16F84A", 0x3FFF, mrYes, true, 0x3FFF, nullptr},  // no calibration word
  };
  for (const Case& c : cases) {
    CalRig rig(c.chip);
    rig.SetOscal(c.word);
    // An answer is queued even where no question is expected; the check for an empty message list
    // catches a question that should not have come up.
    rig.H.View.Answers = {c.answer};
    EXPECT_EQ(rig.Fm->CheckOscalValue(), c.result) << c.chip << " " << c.word;
    EXPECT_EQ(rig.Oscal(), c.after);
    if (c.question) {
      ASSERT_EQ(rig.H.View.Texts(), std::vector<std::string>{c.question});
      EXPECT_EQ(rig.H.View.Messages[0].Buttons, mbYesNoCancel);
    } else {
      EXPECT_TRUE(rig.H.View.Messages.empty());
    }
  }
  // Yes rebuilds the memory view.
  CalRig rig("12F675");
  // The lines are built first with the blank word 3FFF, so finding 34FF afterwards shows that the
  // check itself rebuilt them.
  rig.Fm->CreateCodeData();
  // The blank image raises the question, and with no answer queued the fake view's default reply
  // has to be Yes for this word to change.
  rig.Fm->CheckOscalValue();
  EXPECT_TRUE(rig.CodeLinesShow("34FF"));
}

TEST(OscalDialog, FilledFromTheImage) {
  struct Case {
    const char* chip;
    int oscal, fuse1;
    const char *retlw, *osc, *bandGap;
    bool bandGapShown;
  };
  // The bandgap field shows bits 13 and 12 of configuration word 1 as two binary digits: 0x31FF
  // gives 11, 0x21FF gives 10 and 0x01FF gives 00. The 12C508 has no such bits, so its field is
  // hidden and holds 11 although the word is 0.
  const Case cases[] = {
      {"12F675", 0x3460, 0x31FF, "34", "60", "11", true},
      {"12F675", 0x3460, 0x01FF, "34", "60", "00", true},
      {"12F675", 0x3460, 0x21FF, "34", "60", "10", true},
      {"12C508", 0x0C5A, 0x0000, "0C", "5A", "11", false},
  };
  for (const Case& c : cases) {
    CalRig rig(c.chip);
    rig.SetOscal(c.oscal);
    rig.Fm->Config.FFuse[1] = c.fuse1;
    // No case expects "01", so a field that was left unfilled is noticed.
    rig.Fm->OscCalFm.BGedit.Text = "01";
    EXPECT_TRUE(rig.Fm->SetOscalFmValues(true));
    const TOscCalFm& d = rig.Fm->OscCalFm;
    EXPECT_EQ(d.RetlwLab.Caption, c.retlw) << c.chip;
    EXPECT_EQ(d.OscEdit.Text, c.osc);
    EXPECT_EQ(d.BGedit.Text, c.bandGap);
    EXPECT_EQ(d.BGedit.Visible, c.bandGapShown);
    EXPECT_EQ(d.BandGapLabel.Visible, c.bandGapShown);
  }
  // A cancelled form question leaves the fields at their defaults.
  CalRig rig("12F675");
  rig.H.View.Answers = {mrCancel};
  EXPECT_FALSE(rig.Fm->SetOscalFmValues(true));
  EXPECT_EQ(rig.Fm->OscCalFm.OscEdit.Text, "FF");
}

// The handlers take the key by reference and set it to 0 to swallow it. Backspace and Enter pass
// in both fields; the OSCAL field also turns lower-case hex digits into capitals.
TEST(OscalDialog, KeyFilters) {
  TOscCalFm d;
  for (auto [typed, kept] : std::vector<std::pair<char, char>>{
           {'0', '0'}, {'9', '9'}, {'A', 'A'}, {'f', 'F'}, {'\b', '\b'}, {'\r', '\r'}, {'G', 0}, {'g', 0}, {' ', 0}}) {
    // The handler overwrites its argument, so a copy is passed and the typed key stays available
    // for the failure text.
    char key = typed;
    d.OscEditKeyPress(key);
    EXPECT_EQ(key, kept) << typed;
  }
  for (auto [typed, kept] :
       std::vector<std::pair<char, char>>{{'0', '0'}, {'1', '1'}, {'\b', '\b'}, {'\r', '\r'}, {'2', 0}, {'a', 0}}) {
    char key = typed;
    d.BGeditKeyPress(key);
    EXPECT_EQ(key, kept) << typed;
  }
}

TEST(OscalDialog, OkChecksTheFieldsAndAsksOnlyWhenChanged) {
  struct Case {
    const char *osc, *bandGap;
    std::deque<TModalResult> answers;
    TModalResult result;
    const char* message;  // nullptr: none
  };
  const char* const insert = "You are about to insert the calibration data into the HEX file.\r\rContinue?";
  // Both fields need their full two digits, and the OSCAL field is judged first: with both empty
  // there is only the OSCAL message. A result of mrNone keeps the dialog open for correction,
  // while answering No to the insert question closes it as cancelled.
  const Case cases[] = {
      {"4", "11", {}, mrNone, "Invalid OSCAL value"},
      {"48", "1", {}, mrNone, "Invalid BandGap value"},
      {"", "", {}, mrNone, "Invalid OSCAL value"},
      {"60", "11", {}, mrOk, nullptr},
      {"48", "11", {mrYes}, mrOk, insert},
      {"60", "01", {mrNo}, mrCancel, insert},
  };
  for (const Case& c : cases) {
    FakeView view;
    view.Answers = c.answers;
    TOscCalFm d;
    d.OscEdit.Text = "60";
    d.BGedit.Text = "11";
    // Activating the form records the values that OK later compares with. It must come after the
    // starting texts are set and before they are edited, or "changed" would be measured from the
    // wrong values.
    d.FormActivate();
    d.OscEdit.Text = c.osc;
    d.BGedit.Text = c.bandGap;
    d.OKbuttClick(view);
    EXPECT_EQ(d.ModalResult, c.result) << c.osc << "/" << c.bandGap;
    if (c.message) {
      ASSERT_EQ(view.Texts(), std::vector<std::string>{c.message});
      EXPECT_EQ(view.Messages[0].Type, c.result == mrNone ? mtError : mtConfirmation);
    } else {
      EXPECT_TRUE(view.Messages.empty());
    }
  }
}

TEST(OscalCommand, AcceptedDialogWritesTheValuesIntoTheImage) {
  struct Case {
    const char *osc, *bandGap;
    int oscal, fuse1;
  };
  // Only the low byte and bits 13 and 12 are replaced: "48" turns 0x3460 into 0x3448, and "01"
  // turns 0x31FF into 0x11FF, with the low 12 bits 0x1FF kept.
  for (const Case c : {Case{"48", "01", 0x3448, 0x11FF}, Case{"60", "11", 0x3460, 0x31FF}}) {
    CalRig rig("12F675");
    TProjFm& fm = *rig.Fm;
    // With this ticked, the command would ask about the automatic reload before opening the
    // dialog.
    fm.Ctl.AutoUpdateFiles1.Checked = false;
    rig.SetOscal(0x3460);
    fm.Config.FFuse[1] = 0x31FF;
    // Cleared here so that the flag seen at the end can only come from the command.
    fm.Image.FDataChanged = false;
    // Stands in for the user: it activates the form, types both values and presses OK, then hands
    // the dialog's own result back to the command.
    rig.H.View.OnShowModal = [&](TForm& form) {
      auto& d = dynamic_cast<TOscCalFm&>(form);
      d.FormActivate();
      d.OscEdit.Text = c.osc;
      d.BGedit.Text = c.bandGap;
      d.OKbuttClick(rig.H.View);
      return d.ModalResult;
    };
    fm.OscalButtClick();
    EXPECT_EQ(rig.Oscal(), c.oscal);
    EXPECT_EQ(fm.Config.FFuse[1], c.fuse1);
    // Even unchanged values count as a change once accepted.
    EXPECT_TRUE(fm.Image.FDataChanged);
  }
}

TEST(OscalCommand, QuestionsBeforeTheDialog) {
  const char* const autoUpdate =
      "Auto File Update is enabled.\r\rThe OSCAL data you change will not be programmed because all\rfile data will "
      "be reloaded at time of programming.\r\rDo you want to un-check this feature?";
  struct Case {
    TModalResult answer;
    bool ticked, shown;
  };
  // Yes clears the tick and goes on, No keeps the tick and goes on, and Cancel abandons the
  // command before the dialog opens.
  for (const Case c : {Case{mrYes, false, true}, Case{mrNo, true, true}, Case{mrCancel, true, false}}) {
    CalRig rig("12F675");
    TProjFm& fm = *rig.Fm;
    // The word already has the RETLW form, so the automatic update question is the only one to
    // appear.
    rig.SetOscal(0x3460);
    fm.Ctl.AutoUpdateFiles1.Checked = true;
    fm.Image.FDataChanged = false;
    rig.H.View.Answers = {c.answer};
    fm.OscalButtClick();  // the fake view closes the dialog with Cancel
    ASSERT_EQ(rig.H.View.Texts(), std::vector<std::string>{autoUpdate});
    EXPECT_EQ(rig.H.View.Messages[0].Type, mtInformation);
    EXPECT_EQ(rig.H.View.Messages[0].Buttons, mbYesNoCancel);
    EXPECT_EQ(fm.Ctl.AutoUpdateFiles1.Checked, c.ticked);
    EXPECT_EQ(rig.H.View.ShownDialogs.size(), c.shown ? 1u : 0u);
    EXPECT_FALSE(fm.Image.FDataChanged);
  }
  CalRig rig("12F675");
  // Without ROM words there is no last word to edit, so the command must stop before it reads one.
  rig.Fm->Image.FRomData.clear();
  rig.Fm->OscalButtClick();
  EXPECT_EQ(rig.H.View.Texts(), std::vector<std::string>{"No OSCAL value in memory"});
  EXPECT_TRUE(rig.H.View.ShownDialogs.empty());
}

TEST(OscalCommand, AsksForTheInstructionFormBeforeTheDialog) {
  struct Case {
    TModalResult answer;
    int oscal;
    bool shown;
  };
  // The dialog opens with the word as the answer left it: after Yes, 0x3F60 has become 0x3460 and
  // the label shows 34; after No it still shows 3F. Cancel changes nothing and opens no dialog.
  for (const Case c : {Case{mrYes, 0x3460, true}, Case{mrNo, 0x3F60, true}, Case{mrCancel, 0x3F60, false}}) {
    CalRig rig("12F675");
    TProjFm& fm = *rig.Fm;
    rig.SetOscal(0x3F60);
    fm.Ctl.AutoUpdateFiles1.Checked = false;
    rig.H.View.Answers = {c.answer};
    fm.OscalButtClick();
    EXPECT_EQ(rig.H.View.Texts(), std::vector<std::string>{kRetlwQuestion});
    EXPECT_EQ(rig.Oscal(), c.oscal);
    EXPECT_EQ(rig.H.View.ShownDialogs.size(), c.shown ? 1u : 0u);
    if (c.shown) {
      EXPECT_EQ(fm.OscCalFm.RetlwLab.Caption, c.answer == mrYes ? "34" : "3F");
    }
  }
}

TEST(CalibrationCheck, InsertStylesOnADifference) {
  // The calibration byte is shown in hex and the bandgap bits as two binary digits: the chip
  // reports 0x48 and 0x21FF, the image holds 0xFF and 0x31FF.
  const std::string both =
      "Calibration data from chip does not match new programming data\r\rChip = 0x48     File = 0xFF\r\r"
      "Bandgap data from chip does not match new programming data\r\rChip = 10     File = 11\r\r";
  struct Case {
    const char* chip;
    int style;
    TModalResult answer;
    bool goesOn;
    int oscal, fuse1;
    std::string message;  // empty: none
  };
  // With style 1 the 12F675 image goes from 0x34FF to 0x3448 and from 0x31FF to 0x21FF, while the
  // 12C508 keeps its configuration word because it has no bandgap bits. The answer matters for
  // style 0 only, and even a Yes there leaves the image as it was.
  const Case cases[] = {
      // Insert the chip's values into the image, silently.
      {"12F675", 1, mrYes, true, 0x3448, 0x21FF, ""},
      {"12C508", 1, mrYes, true, 0x0C48, 0x0FFF, ""},
      // Ask, with both paragraphs; a one-time programmable chip gets a warning.
      {"12F675", 0, mrYes, true, 0x34FF, 0x31FF, both + "Continue programming with new data?"},
      {"12F675", 0, mrNo, false, 0x34FF, 0x31FF, both + "Continue programming with new data?"},
      {"12C508", 0, mrYes, true, 0x0CFF, 0x0FFF,
       "Calibration data from chip does not match new programming data\r\rChip = 0x48     File = 0xFF\r\r"
       "The new data may not program properly?\r\rContinue programming with new data?"},
      // Use the file; any other style acts the same.
      {"12F675", 2, mrNo, true, 0x34FF, 0x31FF, ""},
      {"12F675", 7, mrNo, true, 0x34FF, 0x31FF, ""},
  };
  for (const Case& c : cases) {
    CalRig rig(c.chip);
    TProjFm& fm = *rig.Fm;
    fm.Config.FCalInsertStyle = c.style;
    // The blank word tells 12-bit chips from 14-bit ones. The upper byte already has the right
    // instruction form, so only the low byte differs from the chip's.
    rig.SetOscal(fm.Chip.FRomBlank == kBlank12 ? 0x0CFF : 0x34FF);
    fm.Config.FFuse[1] = fm.Chip.FRomBlank == kBlank12 ? 0x0FFF : 0x31FF;
    rig.ChipReports(0x48, 0x21FF);
    rig.H.View.Answers = {c.answer};
    EXPECT_EQ(fm.CalibrationCheck(), c.goesOn) << c.chip << " style " << c.style;
    EXPECT_EQ(rig.Oscal(), c.oscal);
    EXPECT_EQ(fm.Config.FFuse[1], c.fuse1);
    if (c.message.empty()) {
      EXPECT_TRUE(rig.H.View.Messages.empty());
    } else {
      ASSERT_EQ(rig.H.View.Texts(), std::vector<std::string>{c.message});
      EXPECT_EQ(rig.H.View.Messages[0].Buttons, mbYesNo);
    }
  }
  // The memory view shows the inserted word.
  CalRig rig("12F675");
  rig.Fm->Config.FCalInsertStyle = 1;
  rig.SetOscal(0x34FF);
  // The view starts from 34FF in the image, so 3448 can only appear if the check rebuilds the
  // lines after inserting.
  rig.ChipReports(0x48, 0x31FF);
  rig.Fm->CalibrationCheck();
  EXPECT_TRUE(rig.CodeLinesShow("3448"));
}

TEST(CalibrationCheck, SameValuesOrNoCalibrationWordGoOnSilently) {
  CalRig same("12F675");
  // Style 0 is the one that asks, so silence here means that no difference was found.
  same.Fm->Config.FCalInsertStyle = 0;
  same.SetOscal(0x3448);
  same.Fm->Config.FFuse[1] = 0x21FF;
  same.ChipReports(0x48, 0x2000);  // only the bandgap bits of word 1 count
  EXPECT_TRUE(same.Fm->CalibrationCheck());
  EXPECT_TRUE(same.H.View.Messages.empty());

  // A bandgap difference alone is asked about.
  same.Fm->Config.FFuse[1] = 0x31FF;
  same.H.View.Answers = {mrNo};
  EXPECT_FALSE(same.Fm->CalibrationCheck());
  EXPECT_EQ(same.H.View.Messages.size(), 1u);

  CalRig none("16F84A");
  none.Fm->Config.FCalInsertStyle = 0;
  // The reported values differ from the blank image, yet a chip without a calibration word is not
  // compared at all.
  none.ChipReports(0x48, 0x0000);
  EXPECT_TRUE(none.Fm->CalibrationCheck());
  EXPECT_TRUE(none.H.View.Messages.empty());
}

TEST(CalInsertStyle, MenuItemsSetTheStyleAndTickOneItem) {
  CalRig rig("12F675");
  TProjFm& fm = *rig.Fm;
  struct Case {
    void (TProjFm::*click)();
    int style;
    bool message, original, file;
  };
  // The three items exclude each other: each click must set its own tick and clear the one left by
  // the click before.
  const Case cases[] = {{&TProjFm::ErrorMessage1Click, 0, true, false, false},
                        {&TProjFm::InsertOriginalIntoFile1Click, 1, false, true, false},
                        {&TProjFm::InsertFileIntoOriginal1Click, 2, false, false, true}};
  for (const Case& c : cases) {
    (fm.*c.click)();
    EXPECT_EQ(fm.Config.FCalInsertStyle, c.style);
    EXPECT_EQ(fm.Ctl.ErrorMessage1.Checked, c.message);
    EXPECT_EQ(fm.Ctl.InsertOriginalIntoFile1.Checked, c.original);
    EXPECT_EQ(fm.Ctl.InsertFileIntoOriginal1.Checked, c.file);
  }
  fm.Config.FCalInsertStyle = -3;
  // Writing the field does not move the ticks by itself. A value outside 0 to 2 is shown as the
  // file style, in line with CalibrationCheck, which treats 7 like 2.
  fm.SetCalInsertStyle();
  EXPECT_TRUE(fm.Ctl.InsertFileIntoOriginal1.Checked);
  EXPECT_FALSE(fm.Ctl.ErrorMessage1.Checked);
}

TEST(OscalDialog, ReadFillsTheFieldsFromTheChipWithThePanelDisabledMeanwhile) {
  CalRig rig("12F675");
  TProjFm& fm = *rig.Fm;
  rig.Board([&](TSimBoard& b) {
    b.Chip.ChipId = static_cast<uint16_t>(fm.Chip.FChipId);
    b.Chip.Rom.assign(fm.Chip.FRomSize, 0x3FFF);
    b.Chip.Rom.back() = 0x3448;
    b.Chip.Config[0] = 0x21FF;
  });
  // Both fields start with texts other than the expected 48 and 10, so each must really be filled
  // from the chip.
  fm.OscCalFm.OscEdit.Text = "FF";
  fm.OscCalFm.BGedit.Text = "11";
  bool disabledWhileRunning = false;
  // Looks only at notifications that arrive while a step is active. The flag is overwritten each
  // time, so the last one before idle decides.
  rig.AfterEachNotification([&] {
    if (fm.Engine.Step() != TStep::Idle) disabledWhileRunning = !fm.OscCalFm.Panel1Enabled;
  });
  fm.OscCalReadButtClick();
  // The panel is locked as soon as the click returns, before the board has been given time to
  // answer.
  EXPECT_FALSE(fm.OscCalFm.Panel1Enabled);
  rig.Settle();
  EXPECT_TRUE(disabledWhileRunning);
  EXPECT_TRUE(fm.OscCalFm.Panel1Enabled);
  EXPECT_EQ(fm.Engine.Step(), TStep::Idle);
  // 0x3448 gives its low byte 48, and 0x21FF gives its bits 13 and 12 as 10.
  EXPECT_EQ(fm.OscCalFm.OscEdit.Text, "48");
  EXPECT_EQ(fm.OscCalFm.BGedit.Text, "10");
  EXPECT_TRUE(rig.H.View.Messages.empty());
  // The image is not touched until the dialog is accepted.
  EXPECT_EQ(rig.Oscal(), 0x3FFF);
}

// The field starts on keeping the factory values, and the menu ticks that.
TEST(CalInsertStyle, StartsOnInsertOriginalWithItsTick) {
  AppHarness h;
  TProjFm& fm = h.Create();
  EXPECT_EQ(fm.Config.FCalInsertStyle, 1);
  EXPECT_FALSE(fm.Ctl.ErrorMessage1.Checked);
  EXPECT_TRUE(fm.Ctl.InsertOriginalIntoFile1.Checked);
  EXPECT_FALSE(fm.Ctl.InsertFileIntoOriginal1.Checked);
}

// The chip's values that programming puts into the image change it: the
// image shows as changed and the checksum counts the OSCAL word and the
// bandgap bits at once. A command-line run still closes without asking.
TEST(CalibrationCheck, ValuesPutInByProgrammingChangeTheImageAndItsChecksum) {
  // Both runs make the same change to the image; they differ only in how they end: the window
  // stays open with the image marked as changed, the command line closes.
  for (const bool commandLine : {false, true}) {
    SCOPED_TRACE(commandLine ? "command line" : "window");
    CalRig rig("12F675");
    TProjFm& fm = *rig.Fm;
    fm.FSimFollowsSelection = true;
    fm.Ctl.AutoUpdateFiles1.Checked = false;
    fm.Image.FRomData[0] = 10240;
    // The values differ from the chip's 0x3448 and 11, so programming has to replace both.
    rig.SetOscal(0x34FF);
    fm.Config.FFuse[1] = 0x01F4;  // bandgap bits 00; the chip's are 11
    fm.Image.FDataChanged = false;
    fm.ShowChecksum();
    // Kept as the starting point for the comparison below. It must not be empty, or any later
    // caption would pass as a new checksum.
    const std::string fileChecksum = fm.Ctl.ChecksumLabel.Caption;
    ASSERT_FALSE(fileChecksum.empty());
    fm.FQuitWhenDone = commandLine;
    fm.ProgButtClick();
    rig.Settle();
    ASSERT_TRUE(fm.Engine.ProgramComplete());
    EXPECT_EQ(rig.Oscal(), 0x3448);
    EXPECT_EQ(fm.Config.FFuse[1] & 0x3000, 0x3000);
    // Reads the caption before recalculating it. If both agree, programming had already refreshed
    // the display and no stale checksum was left standing.
    const std::string shown = fm.Ctl.ChecksumLabel.Caption;
    fm.ShowChecksum();
    EXPECT_EQ(shown, fm.Ctl.ChecksumLabel.Caption);
    EXPECT_NE(shown, fileChecksum);
    if (commandLine) {
      EXPECT_TRUE(rig.H.View.Closed);
      EXPECT_FALSE(rig.H.View.Shown("Data file has changed. Do you wish to save it?"));
    } else {
      EXPECT_TRUE(fm.Image.FDataChanged);
    }
  }
}

// Accepting the dialog with other bandgap bits counts them in the checksum.
TEST(OscalCommand, AcceptedBandgapBitsReachTheChecksum) {
  CalRig rig("12F675");
  TProjFm& fm = *rig.Fm;
  fm.Ctl.AutoUpdateFiles1.Checked = false;
  rig.SetOscal(0x3460);
  fm.Config.FFuse[1] = 0x31FF;
  rig.H.View.OnShowModal = [&](TForm& form) {
    auto& d = dynamic_cast<TOscCalFm&>(form);
    d.FormActivate();
    // Only the bandgap field is edited, so bits 13 and 12 go from 11 to 00 and 0x31FF becomes
    // 0x01FF.
    d.BGedit.Text = "00";
    d.OKbuttClick(rig.H.View);
    return d.ModalResult;
  };
  fm.OscalButtClick();
  ASSERT_EQ(fm.Config.FFuse[1], 0x01FF);
  // The caption is read first and then recalculated; equal texts show that accepting the dialog
  // had already updated it.
  const std::string shown = fm.Ctl.ChecksumLabel.Caption;
  fm.ShowChecksum();
  EXPECT_EQ(shown, fm.Ctl.ChecksumLabel.Caption);
}
