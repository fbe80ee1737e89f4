// Every chip of the shipped chip list, end to end on the simulated board as
// the window drives it: program, verify (also from the saved file in a new
// session), read back, blank check, erase, blank check again. After each step
// the chip in the socket must equal what the user expects, word for word.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "SimBoardRig.h"
#include "image/HexDigits.h"
#include "protocol/VerifyChecks.h"
#include "protocol/WireProtocol.h"

namespace {

// The largest chips take seconds per operation under the sanitizers on a
// busy machine; the line goes quiet only when the operation has ended.
constexpr int kWholeOperationMs = 60000;

enum class TImageKind { Partial, ConfigOnly, Full };

struct TRoundTripCase {
  std::string Chip;
  TImageKind Kind;
  // Options > Verify the whole chip after programming (--verify-all).
  bool VerifyAll = false;
};

// The first data record of a HEX file that does not start above the one
// before it (other HEX tools want ascending addresses), or empty.
std::string RecordOutOfOrder(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  long base = 0, next = 0;
  while (std::getline(in, line)) {
    if (line.size() < 11 || line[0] != ':') continue;
    const long count = std::stol(line.substr(1, 2), nullptr, 16);
    const long address = std::stol(line.substr(3, 4), nullptr, 16);
    const int type = std::stoi(line.substr(7, 2), nullptr, 16);
    if (type == 4) base = std::stol(line.substr(9, 4), nullptr, 16) << 16;
    if (type != 0) continue;
    if (base + address < next) return line;
    next = base + address + count;
  }
  return {};
}

std::vector<std::string> ShippedChipNames() {
  std::ifstream in(std::string(QUENZIL_SOURCE_DIR) + "/data/chipinfo.cid");
  std::vector<std::string> names;
  std::string line;
  const std::string key = "CHIPname=";
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(key, 0) == 0) names.push_back(line.substr(key.size()));
  }
  return names;
}

std::vector<TRoundTripCase> AllCases() {
  std::vector<TRoundTripCase> cases;
  for (const std::string& name : ShippedChipNames()) {
    for (TImageKind kind : {TImageKind::Partial, TImageKind::ConfigOnly, TImageKind::Full})
      cases.push_back({name, kind});
    // The image that leaves most of the ROM unwritten, read back whole.
    cases.push_back({name, TImageKind::Partial, true});
  }
  return cases;
}

void PrintTo(const TRoundTripCase& c, std::ostream* out) {
  *out << c.Chip << " image " << static_cast<int>(c.Kind) << (c.VerifyAll ? " verify all" : "");
}

std::string CaseName(const testing::TestParamInfo<TRoundTripCase>& info) {
  static const char* const kinds[] = {"Partial", "ConfigOnly", "Full"};
  return "PIC" + info.param.Chip + "_" + kinds[static_cast<int>(info.param.Kind)] +
         (info.param.VerifyAll ? "_VerifyAll" : "");
}

// What the socket must hold: ROM words, EEPROM bytes, ID digits, configuration words.
struct TExpectedChip {
  std::vector<int> Rom, Eeprom;
  std::string Id;
  std::vector<int> Config;
};

class RoundTrip : public testing::TestWithParam<TRoundTripCase> {
 protected:
  SimBoardRig Rig;
  TProjFm* Fm = nullptr;
  int FactoryCalibration = -1;

  void SetUp() override {
    Rig.UseShippedChipFile();
    Fm = &Rig.Start();
    Fm->FSimFollowsSelection = true;
    ASSERT_TRUE(Rig.SelectChip(GetParam().Chip));
    // The window's default: the chip's own calibration goes into the image.
    Fm->Config.FCalInsertStyle = 1;
    if (GetParam().VerifyAll) Fm->VerifyAll1Click();
    Fm->PutSelectedChipInSimulatedSocket();
    if (Fm->Chip.FCalWord) FactoryCalibration = Chip().Rom.back();
    Rig.H.View.OnSaveFile = [this](TFileDialog& d) {
      d.FileName = Rig.H.Dir.Path + "image.hex";
      return true;
    };
  }

  TSimChip Chip() {
    return Rig.Sim->Look([](const TSimBoard& b) { return b.Chip; });
  }
  bool Sixteen() const { return Fm->Chip.Family() == TCoreFamily::Bit16; }
  int IdDigits() const { return Sixteen() ? 8 : 4; }

  // The image of this case, with ID and configuration words that differ
  // from their erased values.
  void BuildImage() {
    TProjFm& fm = *Fm;
    const TImageKind kind = GetParam().Kind;
    fm.ResetCodeMemory(true, true);
    const int romUsed = kind == TImageKind::Full ? fm.Chip.FRomSize : kind == TImageKind::Partial ? 40 : 0;
    for (int a = 0; a < romUsed && a < fm.Chip.FRomSize; ++a) fm.Image.FRomData[a] = (a * 37 + 5) & fm.Chip.FRomBlank;
    // A foreign calibration value: the chip's own replaces it.
    if (kind == TImageKind::Full && fm.Chip.FCalWord)
      fm.Image.FRomData.back() = (fm.Chip.FRomBlank == kBlank12 ? 0x0C20 : 0x3420);
    const int eepromUsed = kind == TImageKind::Full ? fm.Chip.FEepromSize : kind == TImageKind::Partial ? 5 : 0;
    for (int a = 0; a < eepromUsed && a < fm.Chip.FEepromSize; ++a) fm.Image.FEepromData[a] = (a * 7 + 1) & 0xFF;
    for (int n = 1; n <= 7; ++n) fm.Config.FFuse[n] = fm.Chip.FFuseBlank[n] & ~(n == 1 ? 0x0009 : 0x0100);
    fm.FuseEditFM.IDedit.Text = Sixteen() ? "12AB34EF" : "12AB";
  }

  // The image as the chip should now hold it.
  TExpectedChip FromImage() const {
    const TProjFm& fm = *Fm;
    TExpectedChip e;
    e.Rom.assign(fm.Image.FRomData.begin(), fm.Image.FRomData.end());
    e.Eeprom.assign(fm.Image.FEepromData.begin(), fm.Image.FEepromData.end());
    e.Rom.resize(fm.Chip.FRomSize, fm.Chip.FRomBlank);
    e.Eeprom.resize(fm.Chip.FEepromSize, 0xFF);
    e.Id = fm.FuseEditFM.IDedit.Text;
    for (int n = 1; n <= fm.Chip.FFuseCount && n <= 7; ++n) e.Config.push_back(fm.Config.FFuse[n]);
    return e;
  }

  // An erased chip keeps its factory calibration word and bandgap bits.
  TExpectedChip Erased(const TExpectedChip& before) const {
    const TProjFm& fm = *Fm;
    TExpectedChip e;
    e.Rom.assign(fm.Chip.FRomSize, fm.Chip.FRomBlank);
    if (fm.Chip.FCalWord && !e.Rom.empty()) e.Rom.back() = FactoryCalibration;
    e.Eeprom.assign(fm.Chip.FEepromSize, 0xFF);
    e.Id = std::string(IdDigits(), 'F');
    for (int n = 1; n <= fm.Chip.FFuseCount && n <= 7; ++n) e.Config.push_back(fm.Chip.FFuseBlank[n]);
    if (fm.Chip.FBandGap && !e.Config.empty()) e.Config[0] = (e.Config[0] & 0x0FFF) | (before.Config[0] & 0x3000);
    return e;
  }

  void ExpectChipIs(const TExpectedChip& e, const std::string& step) {
    SCOPED_TRACE(step);
    const TSimChip chip = Chip();
    ASSERT_EQ(chip.Rom.size(), e.Rom.size());
    for (size_t a = 0; a < e.Rom.size(); ++a)
      if (chip.Rom[a] != e.Rom[a]) {
        ADD_FAILURE() << "ROM at 0x" << Hex4(static_cast<int>(a)) << ": chip 0x" << Hex4(chip.Rom[a]) << ", expected 0x"
                      << Hex4(e.Rom[a]);
        break;
      }
    ASSERT_EQ(chip.Eeprom.size(), e.Eeprom.size());
    for (size_t a = 0; a < e.Eeprom.size(); ++a)
      if (chip.Eeprom[a] != e.Eeprom[a]) {
        ADD_FAILURE() << "EEPROM at 0x" << Hex4(static_cast<int>(a)) << ": chip 0x" << Hex2(chip.Eeprom[a])
                      << ", expected 0x" << Hex2(e.Eeprom[a]);
        break;
      }
    std::string id;
    for (size_t i = 0; i < e.Id.size() && i < chip.Id.size(); ++i) id += ToHex(chip.Id[i] & 0x0F);
    EXPECT_EQ(id, e.Id) << "ID";
    for (size_t n = 0; n < e.Config.size(); ++n) {
      EXPECT_EQ(Hex4(chip.Config[n]), Hex4(e.Config[n])) << "configuration word " << n + 1;
    }
    if (FactoryCalibration >= 0) {
      EXPECT_EQ(Hex4(chip.Rom.back()), Hex4(FactoryCalibration)) << "calibration word";
    }
  }

  // Runs a command and returns the messages it showed.
  TStringList Run(const std::function<void()>& command) {
    Rig.H.View.Messages.clear();
    command();
    Rig.Settle(kWholeOperationMs);
    return Rig.H.View.Texts();
  }

  void BlankCheck(const std::string& expected) {
    Rig.H.View.OnShowModal = [](TForm&) { return mrOk; };
    const TStringList shown = Run([this] { Fm->BlankButtClick(); });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], expected);
  }

  // The blank check's text for a chip whose every part is blank or not.
  std::string BlankText(bool romUsed, bool eepromUsed, bool idUsed, bool fuseUsed) const {
    const TProjFm& fm = *Fm;
    std::string t = "Blank Results: \r\r";
    if (fm.Chip.FRomSize != 0) {
      t += romUsed ? "ROM = Not Erased" : "ROM = Erased";
      // The factory calibration word is always there.
      if (!romUsed && fm.Chip.FCalWord) t += " (except calibration ROM)";
    }
    if (fm.Chip.FEepromSize != 0) t += std::string("\r") + (eepromUsed ? "EEPROM = Not Erased" : "EEPROM = Erased");
    if (fm.Chip.FRomSize != 0) {
      if (fm.Chip.FRomBlank != kBlank12 || fm.Chip.FCoreType == 12)
        t += std::string("\r") + (idUsed ? "ID = Not Erased" : "ID = Erased");
      t += std::string("\r") + (fuseUsed ? "Fuse = Not Erased" : "Fuse = Erased");
    }
    return t;
  }
};

TEST_P(RoundTrip, ChipEqualsImageAfterEveryStep) {
  TProjFm& fm = *Fm;
  BuildImage();
  // The file as the user's tools made it, before programming touched the image.
  fm.SaveButtClick();
  ASSERT_FALSE(fm.Image.FDataChanged);
  EXPECT_EQ(RecordOutOfOrder(Rig.H.Dir.Path + "image.hex"), "");

  // Program.
  const std::vector<std::string> before = Rig.Commands();
  TStringList shown = Run([&] { fm.ProgButtClick(); });
  {
    // A 16-bit chip's board is told the chip again for a pass over less than the whole ROM.
    const std::vector<std::string> all = Rig.Commands();
    const long initialisations = std::count(all.begin() + static_cast<long>(before.size()), all.end(), "P\x03");
    const bool shorter = Sixteen() && !GetParam().VerifyAll && GetParam().Kind != TImageKind::Full;
    EXPECT_EQ(initialisations, shorter ? 2 : 1);
  }
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), Sixteen() ? "Programming complete" : "Programming complete.") << shown.back();
  const TExpectedChip programmed = FromImage();
  ExpectChipIs(programmed, "program");
  if (FactoryCalibration >= 0) {
    EXPECT_EQ(fm.Image.FRomData.back(), FactoryCalibration) << "the image takes the chip's calibration";
  }

  // Verify in this session.
  shown = Run([&] { fm.VerfButtClick(); });
  EXPECT_EQ(shown, TStringList{"Data verified"});
  ExpectChipIs(programmed, "verify");

  // Verify from the file in a new session, as after a restart or from quenzil-cli.
  {
    // Its board holds the programmed chip, as the chip file of quenzil-cli does.
    SimBoardRig fresh;
    const TSimChip programmedChip = Chip();
    fresh.Board([&](TSimBoard& b) { b.Chip = programmedChip; });
    fresh.UseShippedChipFile();
    TProjFm& other = fresh.Start();
    ASSERT_TRUE(fresh.SelectChip(GetParam().Chip));
    ASSERT_TRUE(other.DoLoadProcedure(false, Rig.H.Dir.Path + "image.hex"));
    fresh.H.View.Messages.clear();
    other.VerfButtClick();
    fresh.Settle(kWholeOperationMs);
    EXPECT_EQ(fresh.H.View.Texts(), TStringList{"Data verified"}) << "from the file";
  }

  // Read into a new image (not saving the old one).
  const bool asked = fm.Image.FDataChanged;
  if (asked) Rig.H.View.Answers = {mrNo};
  shown = Run([&] { fm.ReadButtClick(); });
  EXPECT_EQ(shown.size(), asked ? 1u : 0u) << shown.back();
  TExpectedChip read = FromImage();
  // The read fills in what each core family reads back.
  if (fm.Chip.FRomBlank == kBlank12 && !fm.Chip.FIdAfterRom && fm.Chip.FCoreType != 12) read.Id = programmed.Id;
  EXPECT_EQ(read.Rom, programmed.Rom);
  EXPECT_EQ(read.Eeprom, programmed.Eeprom);
  EXPECT_EQ(read.Id, programmed.Id);
  EXPECT_EQ(read.Config, programmed.Config);
  ExpectChipIs(programmed, "read");

  // Blank check of the programmed chip.
  const bool romUsed = GetParam().Kind != TImageKind::ConfigOnly;
  const bool eepromUsed = romUsed && fm.Chip.FEepromSize != 0;
  if (fm.Chip.FRomSize != 0 || fm.Chip.FEepromSize != 0) {
    SCOPED_TRACE("blank check, programmed");
    BlankCheck(BlankText(romUsed && fm.Chip.FRomSize != 0, eepromUsed, true, true));
  }
  ExpectChipIs(programmed, "blank check");
  if (!fm.Chip.FFlashChip) return;

  // Erase, then the chip is blank again.
  Rig.H.View.OnShowModal = [this](TForm&) {
    Fm->EraseFm.Echeck.Checked = false;
    Fm->EraseFm.Echip.Checked = true;
    return mrOk;
  };
  shown = Run([&] { fm.BlankButtClick(); });
  EXPECT_EQ(shown.size() == 2 ? shown[1] : "", "Chip has been erased");
  ExpectChipIs(Erased(programmed), "erase");
  {
    SCOPED_TRACE("blank check, erased");
    BlankCheck(BlankText(false, false, false, false));
  }
}

INSTANTIATE_TEST_SUITE_P(ShippedChips, RoundTrip, testing::ValuesIn(AllCases()), CaseName);

}  // namespace
