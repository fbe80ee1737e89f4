// The OSCAL word and bandgap bits: the instruction form of the OSCAL word,
// the calibration dialog, the insert options, and the check that keeps a
// chip's factory values when programming would replace them.
#include "app/TProjFm.h"
#include "config/FuseModel.h"
#include "image/HexDigits.h"
#include "protocol/CalibrationWord.h"
#include "protocol/VerifyChecks.h"
#include "protocol/WireProtocol.h"

// Moves the oscillator calibration between the image, the calibration dialog and the chip's
// configuration block. The OSCAL word is the last ROM word of the image, and the bandgap setting
// is the pair of bits 0x3000 in Config.FFuse[1]. On the dialog path, OscalButtClick fills the form
// through SetOscalFmValues and, on OK, SetCalibrationValues stores it. CalibrationCheck compares
// the Engine's configuration block with the image, so that block must already hold the chip's
// data.
bool TProjFm::HasOscalWord() const { return ::HasOscalWord(Chip, Image); }

int TProjFm::OscalWord() const { return ::OscalWord(Chip, Image); }

// The image must hold the last ROM word, because the index is not checked here; callers test
// HasOscalWord() first. The comparison comes before the store, since afterwards no difference
// would be left to see.
void TProjFm::SetOscalWord(int word) {
  if (OscalWord() != word) Image.FDataChanged = true;
  Image.FRomData[static_cast<size_t>(Chip.FRomSize - 1)] = static_cast<uint16_t>(word);
  CreateCodeData();
  DisplayCodeLines();
}

// The bits passed must lie within 0x3000, because they are added to the low twelve bits that are
// kept. With FFuse[1] = 0x31FF and bits = 0x1000 the result is 0x11FF.
void TProjFm::SetBandgapBits(int bits) {
  const int word = (Config.FFuse[1] & 0xFFF) + bits;
  if (word != Config.FFuse[1]) Image.FDataChanged = true;
  Config.FFuse[1] = word;
  UpdateFuses();
  ShowChecksum();
}

// False only on Cancel. No keeps the word as it is and lets the caller go on.
bool TProjFm::CheckOscalValue() {
  // An image without the last ROM word has no OSCAL word to put in form.
  if (!Chip.FCalWord || !HasOscalWord()) return true;
  const int w = OscalWord();
  const int instruction = OscalInstruction(Chip.FRomBlank);
  if ((w & 0xFF00) == instruction) return true;
  const std::string current = Hex4(w).substr(0, 2);
  const std::string form =
      Chip.Family() == TCoreFamily::Bit12 ? "MOVLW instruction [ 0Cxx ]" : "RETLW instruction [ 34xx ]";
  const TModalResult answer = View.Ask(TQuestion::OscalForm,
                                       "The OSCAL value should be in the form of a " + form + "\r\rCurrently [ " +
                                           current + "xx ]" + "\r\r" + "Do you want this changed?",
                                       mtConfirmation, mbYesNoCancel);
  if (answer == mrCancel) return false;
  // Only the high byte is replaced: with an instruction of 0x3400, 0x2855 becomes 0x3455.
  if (answer == mrYes) SetOscalWord((w & 0xFF) + instruction);
  return true;
}

bool TProjFm::SetOscalFmValues(bool checkFirst) {
  OscCalFm.OscEdit.Text = "FF";
  OscCalFm.BGedit.Text = "11";
  if (Chip.FCalWord) {
    if (checkFirst && !CheckOscalValue()) return false;
    if (HasOscalWord()) {
      // A word of 0x3455 puts 34 in the caption and 55 in the edit field; SetCalibrationValues
      // joins them again.
      const std::string t = Hex4(OscalWord());
      OscCalFm.RetlwLab.Caption = t.substr(0, 2);
      OscCalFm.OscEdit.Text = t.substr(2, 2);
    }
  }
  if (Chip.FBandGap)
    OscCalFm.BGedit.Text =
        std::string((Config.FFuse[1] & 0x2000) ? "1" : "0") + ((Config.FFuse[1] & 0x1000) ? "1" : "0");
  OscCalFm.BandGapLabel.Visible = OscCalFm.BGedit.Visible = Chip.FBandGap;
  return true;
}

bool TProjFm::SetCalibrationValues() {
  const int high = VerifyHEX(OscCalFm.RetlwLab.Caption), low = VerifyHEX(OscCalFm.OscEdit.Text);
  if (Image.FRomData.empty()) return false;
  if (HasOscalWord() && high >= 0 && low >= 0) SetOscalWord(high * 256 + low);
  if (Chip.FBandGap) {
    int bits = 0;
    // The first character stands for 0x2000 and the second for 0x1000, as SetOscalFmValues writes
    // them, so "10" gives 0x2000. Text of another length gives 0.
    if (OscCalFm.BGedit.Text.size() == 2) {
      if (OscCalFm.BGedit.Text[0] == '1') bits |= 0x2000;
      if (OscCalFm.BGedit.Text[1] == '1') bits |= 0x1000;
    }
    SetBandgapBits(bits);
  }
  return true;
}

void TProjFm::OscalButtClick() {
  if (!CheckButtonsAllow(true)) return;
  if (Image.FRomData.empty()) {
    View.MessageDlg("No OSCAL value in memory", mtInformation, mbOK);
    return;
  }
  // A Yes to the form question has already changed the image here, before the dialog opens.
  if (!SetOscalFmValues(true)) return;
  if (Ctl.AutoUpdateFiles1.Checked) {
    const TModalResult answer = View.MessageDlg(
        "Auto File Update is enabled.\r\rThe OSCAL data you change will not be programmed because all\rfile data "
        "will be reloaded at time of programming.\r\rDo you want to un-check this feature?",
        mtInformation, mbYesNoCancel);
    if (answer == mrCancel) return;
    if (answer == mrYes) Ctl.AutoUpdateFiles1.Checked = false;
  }
  if (View.ShowModal(OscCalFm) == mrOk) Image.FDataChanged = SetCalibrationValues();
}

void TProjFm::OscCalReadButtClick() {
  OscCalFm.Panel1Enabled = false;
  ReadCalibrationAndBG();
}

bool TProjFm::ReadCalibration() {
  FFailureWatch.Clear();
  // From empty values: the read fills them.
  OscCalFm.OscEdit.Text.clear();
  OscCalFm.BGedit.Text.clear();
  ReadCalibrationAndBG();
  return true;
}

// SelectTheChip enables the OSCAL button and menu item by this rule. Core types up to 2, and 11,
// are excluded even with a calibration word.
bool TProjFm::CalibrationReadable() const { return Chip.FCoreType > 2 && Chip.FCoreType != 11 && Chip.FCalWord; }

void TProjFm::ReadCalibrationAndBG() { Engine.StartCalibrationRead(OperationOptions()); }

// False stops programming, and comes only from style 0 when the user does not answer Yes.
bool TProjFm::CalibrationCheck() {
  if (!Chip.FCalWord) return true;
  const int cc = CalibrationBlockWord(Engine.ConfigBlock()) & 0xFF;
  const int bc = ConfigBlockWord(Engine.ConfigBlock(), 1) & 0x3000;
  // Without the last ROM word the image does not touch the chip's OSCAL word.
  const bool oscalInImage = HasOscalWord();
  // Taking the chip's own byte makes the comparison below come out equal.
  const int cf = oscalInImage ? OscalWord() & 0xFF : cc;
  const int bf = Config.FFuse[1] & 0x3000;
  std::string text;
  bool differ = false;
  if (cc != cf) {
    differ = true;
    text = "Calibration data from chip does not match new programming data\r\rChip = 0x" + Hex2(cc) + "     File = 0x" +
           Hex2(cf) + "\r" + "\r";
  }
  if (Chip.FBandGap && bc != bf) {
    differ = true;
    text += "Bandgap data from chip does not match new programming data" + std::string("\r") + "\r" +
            "Chip = " + DecToBinary(bc / 0x1000, 2) + "     File = " + DecToBinary(bf / 0x1000, 2) + "\r" + "\r";
  }
  if (!differ) return true;
  if (Config.FCalInsertStyle == 0) {
    if (!Chip.FFlashChip) text += "The new data may not program properly?" + std::string("\r") + "\r";
    text += "Continue programming with new data?";
    return View.Ask(TQuestion::CalibrationDiffers, text, mtConfirmation, mbYesNo) == mrYes;
  }
  if (Config.FCalInsertStyle == 1) {
    // Keep the chip's factory values: write them into the image, which then
    // shows as changed.
    const bool unchanged = !Image.FDataChanged;
    if (oscalInImage) SetOscalWord(cc + OscalInstruction(Chip.FRomBlank));
    if (Chip.FBandGap) SetBandgapBits(bc);
    // Set only if the image had no earlier changes, so edits of the user's are not passed off as
    // calibration alone.
    if (unchanged && Image.FDataChanged) FCalibrationChangeOnly = true;
  }
  // Other styles reach this point without a question, and the image keeps its own values.
  return true;
}

// A style other than 0 or 1 checks the third item, so exactly one is checked.
void TProjFm::SetCalInsertStyle() {
  Ctl.ErrorMessage1.Checked = Config.FCalInsertStyle == 0;
  Ctl.InsertOriginalIntoFile1.Checked = Config.FCalInsertStyle == 1;
  Ctl.InsertFileIntoOriginal1.Checked = Config.FCalInsertStyle != 0 && Config.FCalInsertStyle != 1;
}

void TProjFm::CalInsertStyleClick(int style) { SetCalibrationInsertStyle(style); }

void TProjFm::SetCalibrationInsertStyle(int style) {
  Config.FCalInsertStyle = style;
  SetCalInsertStyle();
}

void TProjFm::ErrorMessage1Click() { CalInsertStyleClick(0); }
void TProjFm::InsertOriginalIntoFile1Click() { CalInsertStyleClick(1); }
void TProjFm::InsertFileIntoOriginal1Click() { CalInsertStyleClick(2); }
