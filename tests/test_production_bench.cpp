// The window as a production bench: the checksums below the status line, the
// Production dialog and its file, and automatic programming that numbers
// each chip, logs it, and counts the chips done and failed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>

#include "AutoRig.h"
#include "ChipApp.h"
#include "base/TextFile.h"
#include "image/HexDigits.h"
#include "production/ImageChecksum.h"

namespace {

// Automatic programming of the 16F84A with a serial number at 0x100 and a log.
struct BenchRig : AutoRig {
  BenchRig() {
    TProductionSettings& p = Fm->Production;
    p.Serial = true;
    p.Series = "1000";
    p.Address = "0x100";
    p.Log = true;
    p.LogFile = H.Dir.Path + "bench.csv";
  }
  // A chip through the socket: in, programmed, out.
  void Cycle(const std::function<void(TSimBoard&)>& fault = nullptr) {
    NewChipOnTray(fault);
    Insert();
    Remove();
  }
  // The serial number's two RETLW words in a chip taken out of the socket.
  std::vector<uint16_t> SerialWords(size_t chip) {
    const std::vector<TSimChip> removed = Removed();
    if (chip >= removed.size() || removed[chip].Rom.size() <= 0x101) return {};
    return {removed[chip].Rom[0x100], removed[chip].Rom[0x101]};
  }
  TStringList LogLines() {
    TStringList lines;
    LoadLinesFromFile(Fm->Production.LogFile, lines);
    return lines;
  }
};

// The fields of a CSV line without quoted commas.
TStringList Fields(const std::string& line) {
  TStringList fields(1);
  for (char c : line) {
    if (c == ',')
      fields.emplace_back();
    else
      fields.back().push_back(c);
  }
  return fields;
}

}  // namespace

TEST(ChecksumLabel, FollowsLoadEditAndClear) {
  ChipApp app("16F88");
  EXPECT_EQ(app.fm->Ctl.ChecksumLabel.Caption, "");
  ASSERT_TRUE(app.Load(std::string(QUENZIL_TEST_DATA) + "/hex/p16f88.hex"));
  EXPECT_EQ(app.fm->Ctl.ChecksumLabel.Caption, "Checksum 9A78  CRC-32 8E9E6AA1");
  // An edit through the code editor goes through the memory view's rebuild.
  app.fm->Image.FRomData[0x101] = 1;
  app.fm->CreateCodeData();
  EXPECT_EQ(app.fm->Ctl.ChecksumLabel.Caption.substr(0, 13), "Checksum 9A79");
  app.fm->Clear1Click();
  EXPECT_EQ(app.fm->Ctl.ChecksumLabel.Caption, "");
}

TEST(ProductionDialog, ChecksItsFieldsAndKeepsThemInAFileOfTheirOwn) {
  AppHarness h;
  TProjFm& fm = h.Start();
  struct Case {
    const char* Series;
    const char* Address;
    const char* Width;
    bool Log;
    const char* LogFile;
    const char* Error;
  };
  const Case refused[] = {
      {"12x", "0", "", false, "", "Invalid serial number \"12x\": give START or START:STEP, in decimal or as 0x hex"},
      {"1", "0x1G", "", false, "", "Invalid serial number address \"0x1G\": give a number, in decimal or as 0x hex"},
      {"1", "0", "9", false, "", "The width must be 1 to 8 bytes, or empty for what the start needs"},
      {"1", "0", "", true, "", "Give the file to log to"},
  };
  for (const Case& c : refused) {
    h.View.OnShowModal = [&](TForm& form) {
      auto& d = dynamic_cast<TProductionFm&>(form);
      d.SerialCheck.Checked = true;
      d.SeriesEdit.Text = c.Series;
      d.AddressEdit.Text = c.Address;
      d.WidthEdit.Text = c.Width;
      d.LogCheck.Checked = c.Log;
      d.LogEdit.Text = c.LogFile;
      d.OKButtClick();
      EXPECT_EQ(d.Error, c.Error);
      return d.ModalResult == mrOk ? mrOk : mrCancel;
    };
    fm.Production1Click();
    EXPECT_EQ(fm.Production, TProductionSettings{}) << c.Error;
  }
  EXPECT_FALSE(h.Dir.Exists("production.txt"));

  h.View.OnShowModal = [](TForm& form) {
    auto& d = dynamic_cast<TProductionFm&>(form);
    d.SerialCheck.Checked = true;
    d.SeriesEdit.Text = "0x100:2";
    d.AddressEdit.Text = "0x7E";
    d.FormCombo.ItemIndex = 2;
    d.WidthEdit.Text = "3";
    d.BurnFailedCheck.Checked = true;
    d.LogCheck.Checked = true;
    d.LogEdit.Text = "/var/bench/log, one.csv";
    d.OKButtClick();
    return d.ModalResult;
  };
  fm.Production1Click();
  TProductionSettings expected;
  expected.Serial = true;
  expected.Series = "0x100:2";
  expected.Address = "0x7E";
  expected.Form = TSerialForm::Eeprom;
  expected.Width = 3;
  expected.BurnFailed = true;
  expected.Log = true;
  expected.LogFile = "/var/bench/log, one.csv";
  EXPECT_EQ(fm.Production, expected);
  // pro.dat keeps its lines; a restart reads the settings back.
  h.Fm.reset();
  EXPECT_EQ(h.Start().Production, expected);
  // The command line keeps the numbers of the same log in the same file.
  EXPECT_EQ(SerialNumberFile(expected, "/x"), "/var/bench/log, one.csv.serial");
}

TEST(ProductionBench, NumbersLogsAndCountsEachChip) {
  BenchRig rig;
  TProjFm& fm = *rig.Fm;
  const TRomWords imageBefore = fm.Image.FRomData;
  rig.SwitchOn();
  ASSERT_EQ(fm.Engine.Step(), TStep::WaitInsertion);
  EXPECT_EQ(fm.Ctl.CountLabel.Caption, "Done 0  Failed 0");
  EXPECT_EQ(fm.FlyForm.CountLabel.Caption, "Done 0  Failed 0");
  for (int chip = 0; chip < 3; ++chip) rig.Cycle();
  EXPECT_TRUE(rig.H.View.Messages.empty());
  EXPECT_EQ(fm.Ctl.CountLabel.Caption, "Done 3  Failed 0");
  EXPECT_EQ(fm.FlyForm.CountLabel.Caption, "Done 3  Failed 0");
  // 1000 = 0x03E8, one RETLW per byte, most significant first.
  EXPECT_EQ(rig.SerialWords(0), (std::vector<uint16_t>{0x3403, 0x34E8}));
  EXPECT_EQ(rig.SerialWords(1), (std::vector<uint16_t>{0x3403, 0x34E9}));
  EXPECT_EQ(rig.SerialWords(2), (std::vector<uint16_t>{0x3403, 0x34EA}));
  // The rest of each chip is the image; the image itself keeps no number.
  std::vector<TSimChip> removed = rig.Removed();
  removed[0].Rom[0x100] = removed[0].Rom[0x101] = 0x3FFF;
  EXPECT_EQ(removed[0].Rom, rig.ImageRom());
  EXPECT_EQ(fm.Image.FRomData, imageBefore);

  const TStringList lines = rig.LogLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].substr(0, 20), "time,port,board,chip");
  for (int chip = 0; chip < 3; ++chip) {
    const TStringList f = Fields(lines[chip + 1]);
    ASSERT_EQ(f.size(), 16u);
    // The sums of what this chip holds, its number in.
    TMemoryImage numbered = fm.Image;
    ASSERT_EQ(PlaceSerial(TSerialPlace{TSerialForm::Retlw, 0x100, 2}, 1000 + chip, fm.Chip, numbered), "");
    const auto sums = ImageChecksum(numbered, fm.FuseEditFM.IDedit.Text, fm.Config, fm.Chip.Geometry());
    ASSERT_TRUE(sums);
    EXPECT_EQ(f[14], SumHex(*sums));
    EXPECT_EQ(f[15], Crc32Hex(*sums));
    EXPECT_EQ(f[1], "COM 1");
    EXPECT_EQ(f[2], "Qelta-A");
    EXPECT_EQ(f[3], "16F84A");
    EXPECT_EQ(f[7], std::to_string(1000 + chip));
    EXPECT_EQ(f[8], "program");
    EXPECT_EQ(f[9], "ok");
    EXPECT_EQ(f[10], "");
  }
  // The checksum is the firmware's, the same for every chip.
  EXPECT_EQ(Fields(lines[1])[5], Fields(lines[3])[5]);
  EXPECT_EQ(Fields(lines[1])[5].substr(0, 2), "0x");

  fm.AutoProgramClick();
  rig.ExpectEnded();
  EXPECT_EQ(fm.FlyForm.CountLabel.Caption, "");
  EXPECT_EQ(fm.Ctl.CountLabel.Caption, "Done 3  Failed 0");  // what the run made stays in sight
  // A new run goes on from the file, named as the command line names it.
  EXPECT_NE(rig.H.Dir.Read("bench.csv.serial").find("next 1003"), std::string::npos);
  rig.SwitchOn();
  EXPECT_EQ(fm.Ctl.CountLabel.Caption, "Done 0  Failed 0");
  rig.Cycle();
  EXPECT_EQ(rig.SerialWords(3), (std::vector<uint16_t>{0x3403, 0x34EB}));
}

TEST(ProductionBench, AFailedChipGivesItsNumberToTheNextUnlessBurnt) {
  for (bool burn : {false, true}) {
    SCOPED_TRACE(burn);
    BenchRig rig;
    TProjFm& fm = *rig.Fm;
    fm.Production.BurnFailed = burn;
    rig.SwitchOn();
    rig.Cycle([](TSimBoard& b) {
      b.Faults.StuckAddress = 0x10;
      b.Faults.StuckValue = 0x3FFF;
    });
    rig.Cycle();
    EXPECT_EQ(fm.Ctl.CountLabel.Caption, "Done 1  Failed 1");
    EXPECT_EQ(fm.Ctl.AutoLabel.Caption, "Auto 1");
    EXPECT_EQ(rig.SerialWords(1), (std::vector<uint16_t>{0x3403, static_cast<uint16_t>(burn ? 0x34E9 : 0x34E8)}));
    const TStringList lines = rig.LogLines();
    ASSERT_EQ(lines.size(), 3u);
    const TStringList failed = Fields(lines[1]);
    EXPECT_EQ(failed[7], "1000");
    EXPECT_EQ(failed[9], "failed");
    EXPECT_EQ(failed[10], "write-failure");
    EXPECT_EQ(failed[11], "ROM");
    EXPECT_EQ(failed[12], "0x0010");
    EXPECT_EQ(Fields(lines[2])[7], burn ? "1001" : "1000");
  }
}

// A used chip the user chose not to program (No), or at which the run was
// stopped (Cancel), is left as it came: no log line, no failed count, and its
// number goes to the next chip even where failed chips burn theirs.
TEST(ProductionBench, AChipLeftAsItCameIsNeitherLoggedNorNumbered) {
  for (const TModalResult answer : {mrNo, mrCancel}) {
    SCOPED_TRACE(answer);
    BenchRig rig;
    TProjFm& fm = *rig.Fm;
    fm.Chip.FFlashChip = true;
    fm.Production.BurnFailed = true;
    rig.SwitchOn();
    rig.H.View.Answers = {answer};
    rig.Cycle([](TSimBoard& b) { b.Tray.back().Rom.assign(0x400, 0x0000); });
    ASSERT_EQ(rig.H.View.Messages.size(), 1u);
    EXPECT_EQ(rig.LogLines().size(), 1u);  // the header alone
    EXPECT_EQ(fm.Ctl.CountLabel.Caption, "Done 0  Failed 0");
    EXPECT_EQ(fm.Ctl.AutoProgram.Checked, answer == mrNo);
    if (answer == mrCancel) {
      rig.Settle();
      rig.SwitchOn();
    }
    rig.Cycle();
    EXPECT_EQ(rig.SerialWords(1), (std::vector<uint16_t>{0x3403, 0x34E8}));
    const TStringList lines = rig.LogLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(Fields(lines[1])[7], "1000");
    EXPECT_EQ(Fields(lines[1])[9], "ok");
    EXPECT_EQ(fm.Ctl.CountLabel.Caption, "Done 1  Failed 0");
  }
}

TEST(ProductionBench, DoesNotStartWhenTheNumberWouldOverwriteTheFile) {
  BenchRig rig;
  TProjFm& fm = *rig.Fm;
  fm.Production.Address = "0x3F";  // the image's last word of code
  rig.SwitchOn();
  EXPECT_EQ(rig.H.View.Texts(),
            std::vector<std::string>{"The serial number would overwrite data of the file at ROM 0x003F"});
  EXPECT_FALSE(fm.Ctl.AutoProgram.Checked);
  EXPECT_EQ(fm.Engine.Step(), TStep::Idle);
  EXPECT_FALSE(rig.H.Dir.Exists("bench.csv"));
}

// The numbers of a log kept by earlier versions under another name would be
// handed out again: the run does not start until the file is renamed.
TEST(ProductionBench, DoesNotStartBesideTheNumberFileOfTheFormerName) {
  BenchRig rig;
  TProjFm& fm = *rig.Fm;
  rig.H.Dir.Write("bench.serial", "quenzil serial numbers 1\r\nseries 1000:1\r\nnext 1003\r\n");
  rig.SwitchOn();
  const std::string log = rig.H.Dir.Path + "bench.csv";
  EXPECT_EQ(rig.H.View.Texts(),
            std::vector<std::string>{"The serial numbers of the log " + log + " are kept in " + log + ".serial, but " +
                                     rig.H.Dir.Path +
                                     "bench.serial exists: earlier versions of the window kept them there, and going "
                                     "on without it would hand its numbers out again. Unless it belongs to another "
                                     "log, rename it to " +
                                     log + ".serial"});
  EXPECT_FALSE(fm.Ctl.AutoProgram.Checked);
  EXPECT_EQ(fm.Engine.Step(), TStep::Idle);
  std::filesystem::rename(rig.H.Dir.Path + "bench.serial", log + ".serial");
  rig.H.View.Messages.clear();
  rig.SwitchOn();
  rig.Cycle();
  EXPECT_EQ(rig.SerialWords(0), (std::vector<uint16_t>{0x3403, 0x34EB}));
}

TEST(ProductionBench, ALogThatCannotBeWrittenStopsBeforeTheNextChip) {
  BenchRig rig;
  TProjFm& fm = *rig.Fm;
  fm.Production.Serial = false;
  rig.SwitchOn();
  // The log may grow no more: its disk is full.
  signal(SIGXFSZ, SIG_IGN);
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  rlimit full = before;
  full.rlim_cur = std::filesystem::file_size(fm.Production.LogFile);
  setrlimit(RLIMIT_FSIZE, &full);
  rig.Cycle();
  setrlimit(RLIMIT_FSIZE, &before);
  EXPECT_EQ(rig.H.View.Texts(),
            std::vector<std::string>{"Cannot write to the log " + fm.Production.LogFile + ": File too large"});
  EXPECT_TRUE(fm.Ctl.AutoProgram.Checked);
  rig.NewChipOnTray();
  rig.Insert();
  // The chip in the socket is left as it came: the run ended with a reset.
  EXPECT_FALSE(fm.Ctl.AutoProgram.Checked);
  const TSimChip chip = rig.Sim->Look([](const TSimBoard& b) { return b.Chip; });
  EXPECT_NE(chip.Rom, rig.ImageRom());
  EXPECT_EQ(rig.Removed().size(), 1u);
}

// Switched off while a chip is being written: the chip is finished, and
// logged with its number, though the mode ends before the board asks for it.
TEST(ProductionBench, AChipFinishedAfterSwitchingOffIsLoggedToo) {
  BenchRig rig;
  TProjFm& fm = *rig.Fm;
  rig.SwitchOn();
  bool switched = false;
  rig.AfterEachNotification([&] {
    if (fm.Engine.Step() != TStep::ProgramRomData || switched) return;
    switched = true;
    fm.AutoProgramClick();
  });
  rig.NewChipOnTray();
  rig.Insert();
  ASSERT_TRUE(switched);
  ASSERT_EQ(fm.Engine.Step(), TStep::Idle);
  const TStringList lines = rig.LogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(Fields(lines[1])[7], "1000");
  EXPECT_EQ(Fields(lines[1])[9], "ok");
  // Its number is used: the next run goes on after it.
  rig.AfterEachNotification([] {});
  rig.Remove();
  rig.SwitchOn();
  rig.Cycle();
  EXPECT_EQ(Fields(rig.LogLines().back())[7], "1001");
}

// The number 0x1234 in two bytes at 0x10, as each form writes it into a chip
// of each core, read back from the chip the simulated board takes out.
TEST(ProductionBench, EachFormReachesTheChipOfEachCore) {
  struct Case {
    const char* Chip;
    TSerialForm Form;
    std::vector<int> Cells;
  };
  const Case cases[] = {
      {"16F54", TSerialForm::Retlw, {0x812, 0x834}},    {"16F54", TSerialForm::Word, {0x001, 0x234}},
      {"16F84A", TSerialForm::Retlw, {0x3412, 0x3434}}, {"16F84A", TSerialForm::Word, {0x0000, 0x1234}},
      {"16F84A", TSerialForm::Eeprom, {0x12, 0x34}},    {"18F452", TSerialForm::Retlw, {0x0C12, 0x0C34}},
      {"18F452", TSerialForm::Word, {0x1234}},          {"18F452", TSerialForm::Eeprom, {0x12, 0x34}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Chip) + " " + SerialFormName(c.Form));
    SimBoardRig rig;
    rig.UseShippedChipFile();
    TProjFm& fm = rig.Start();
    fm.FSimFollowsSelection = true;
    ASSERT_TRUE(rig.SelectChip(c.Chip));
    // Code everywhere: the number replaces some of it.
    FillImageWithCode(fm);
    fm.Production.Serial = true;
    fm.Production.Series = "0x1234";
    fm.Production.Address = "0x10";
    fm.Production.Form = c.Form;
    fm.Production.Overwrite = true;
    const TMemoryImage image = fm.Image;
    ASSERT_TRUE(SwitchOnOverAnEmptySocket(rig));
    InsertNewChip(rig);
    rig.Board([](TSimBoard& b) { b.RemoveChip(); });
    rig.Settle();
    EXPECT_TRUE(rig.H.View.Messages.empty());
    const std::vector<TSimChip> removed = rig.Sim->Look([](const TSimBoard& b) { return b.Removed; });
    ASSERT_EQ(removed.size(), 2u);  // the chip the socket held at start, and the one programmed
    // The chip holds the image with the number's cells replaced.
    TMemoryImage expected = image;
    for (size_t i = 0; i < c.Cells.size(); ++i)
      if (c.Form == TSerialForm::Eeprom)
        expected.FEepromData[0x10 + i] = static_cast<uint8_t>(c.Cells[i]);
      else
        expected.FRomData[0x10 + i] = static_cast<uint16_t>(c.Cells[i]);
    EXPECT_EQ(removed[1].Rom, expected.FRomData);
    ASSERT_GE(removed[1].Eeprom.size(), static_cast<size_t>(fm.Chip.FEepromSize));
    const TEepromBytes& eeprom = expected.FEepromData;
    EXPECT_EQ(TEepromBytes(removed[1].Eeprom.begin(), removed[1].Eeprom.begin() + eeprom.size()), eeprom);
    EXPECT_EQ(fm.Image.FRomData, image.FRomData);
  }
}
