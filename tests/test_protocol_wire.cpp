// The bytes of the wire protocol and the board-model table.
#include <gtest/gtest.h>

#include "base/BoardModels.h"
#include "protocol/WireProtocol.h"

namespace {

// Each int is cast to one char, so zero bytes and values above 0x7F survive where a string literal
// would end at the first zero.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

// Word numbers start at 1: slot 0 and every slot past the list stay zero. The list length is not
// checked, so it must fit in the array beside slot 0.
TFuseWords Fuses(std::initializer_list<int32_t> words) {
  TFuseWords fuse{};
  int i = 1;
  for (int32_t w : words) fuse[i++] = w;
  return fuse;
}

}  // namespace

TEST(WireProtocol, InitialiseSendsElevenVariablesHighByteFirst) {
  TChipRecord v;
  v.FRomSize = 0x0120;
  v.FEepromSize = 0x0080;
  v.FCoreType = 6;
  v.FProgramFlags = 0x13;
  v.FProgramDelay = 20;
  v.FPowerSequence = 2;
  v.FEraseMode = 1;
  v.FProgramTries = 25;
  v.FOverProgram = 0x103;  // only the low 8 bits go out
  // After the two command bytes come both sizes as two bytes each, then seven single bytes, 11 in
  // all. Passing false leaves power sequence 2 unchanged.
  EXPECT_EQ(InitialiseCommand(v, false), Bytes({0x50, 0x03, 0x01, 0x20, 0x00, 0x80, 6, 0x13, 20, 2, 1, 25, 0x03}));
}

TEST(WireProtocol, IcspModeSendsSecondVppSequencesAsTheirFirstForm) {
  // Each row holds the sequence set and the one sent in ICSP mode: 2 becomes 1, 4 becomes 3, and
  // the rest stay.
  const int sent[5][2] = {{0, 0}, {1, 1}, {2, 1}, {3, 3}, {4, 3}};
  for (const auto& row : sent) {
    EXPECT_EQ(PowerSequenceSent(row[0], false), row[0]);
    EXPECT_EQ(PowerSequenceSent(row[0], true), row[1]) << row[0];
    TChipRecord v;
    v.FPowerSequence = row[0];
    // Index 9 is the power sequence: two command bytes, four size bytes, then core type, flags and
    // delay come before it.
    EXPECT_EQ(InitialiseCommand(v, true)[9], static_cast<char>(row[1]));
  }
}

TEST(WireProtocol, ProgramConfigCarriesIdDigitsAndWordsLowByteFirst) {
  const TFuseWords fuse = Fuses({0x3FF1, 0x0102, 0, 0, 0, 0, 0xABCD});
  const std::string cmd = ProgramConfigCommand("12AB", fuse);
  ASSERT_EQ(cmd.size(), 1 + kConfigArgumentSize);
  // The two bytes after the command are the characters '0', not zero bytes.
  EXPECT_EQ(cmd.substr(0, 3), Bytes({0x09, '0', '0'}));
  // Each hex digit takes a whole byte, and the four places the text does not reach hold 0x0F.
  EXPECT_EQ(cmd.substr(3, 8), Bytes({0x01, 0x02, 0x0A, 0x0B, 0x0F, 0x0F, 0x0F, 0x0F}));
  // Word n starts at 11 + 2 * (n - 1), after the command, two characters and eight digits, which
  // puts word 7 at 23.
  EXPECT_EQ(cmd.substr(11, 4), Bytes({0xF1, 0x3F, 0x02, 0x01}));
  EXPECT_EQ(cmd.substr(23, 2), Bytes({0xCD, 0xAB}));

  // Longer text is cut to its first eight digits, so the words behind it do not shift.
  EXPECT_EQ(ProgramConfigCommand("0123456789", fuse).substr(3, 8), Bytes({0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(WireProtocol, ShortIdTextStillFillsAllEightLocations) {
  EXPECT_EQ(ProgramConfigCommand("", Fuses({})).size(), 1 + kConfigArgumentSize);
  const auto digits = IdDigits("1");
  EXPECT_EQ(digits[0], 1);
  for (size_t i = 1; i < 8; ++i) EXPECT_EQ(digits[i], 0x0F);
  EXPECT_EQ(IdDigits("x")[0], 0xFF);  // not a digit: low 8 bits of -1
}

TEST(WireProtocol, ProgramFusesStartsWithTenZeroBytes) {
  const std::string cmd = ProgramFusesCommand(Fuses({0x1234, 2, 3, 4, 5, 6, 7}));
  // One command byte, ten zeros and seven two-byte words make 25.
  ASSERT_EQ(cmd.size(), 25u);
  EXPECT_EQ(cmd.substr(0, 11), Bytes({0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(cmd.substr(11, 2), Bytes({0x34, 0x12}));
  EXPECT_EQ(cmd.substr(23, 2), Bytes({7, 0}));
}

TEST(WireProtocol, CalibrationWriteRestoresTheChipsBandgapBits) {
  EXPECT_EQ(RestoredConfigWord1(0x3FFF, 0x31F4), 0x3FFF);
  // The top two of the 14 bits come from the second argument and the rest from the first: 0x01F4
  // has both clear, so 0x3FFF becomes 0x0FFF.
  EXPECT_EQ(RestoredConfigWord1(0x3FFF, 0x01F4), 0x0FFF);
  // Address and word both go out high byte first, unlike the fuse words.
  EXPECT_EQ(WriteCalibrationCommand(0x3480, RestoredConfigWord1(0x3FFF, 0x01F4)),
            Bytes({0x0A, 0x34, 0x80, 0x0F, 0xFF}));
  EXPECT_EQ(WriteCalibration2Command(0x0C20, 0x1FE8), Bytes({0x18, 0x0C, 0x20, 0x1F, 0xE8}));
}

TEST(WireProtocol, CountsAndSmallCommands) {
  EXPECT_EQ(ProgramRomCommand(0x0120), Bytes({0x07, 0x01, 0x20}));
  EXPECT_EQ(ProgramEepromCommand(102), Bytes({0x08, 0x00, 102}));
  // Only the high byte of the blank word follows the command, whose own value is also 0x0F.
  EXPECT_EQ(RomBlankCommand(0x0FFF), Bytes({0x0F, 0x0F}));
  EXPECT_EQ(RomBlankCommand(0x3FFF), Bytes({0x0F, 0x3F}));
  EXPECT_EQ(RomBlankCommand(0xFFFF), Bytes({0x0F, 0xFF}));
  EXPECT_EQ(WriteDebugCommand({0xF0, 0x00, 0x01}), Bytes({0x16, 0xF0, 0x00, 0x01}));
  EXPECT_EQ(std::string(pcInitialise), Bytes({0x50, 0x03}));
  EXPECT_EQ(std::string(pcProtocol), Bytes({0x50, 0x15}));
}

TEST(WireProtocol, SixteenBitCoresEchoInPlaceOfVoltageCommands) {
  EXPECT_EQ(OnOrEcho(0x3FFF), Bytes({0x04}));
  EXPECT_EQ(CycleOrEcho(0x0FFF), Bytes({0x06}));
  EXPECT_EQ(OffOrEcho(0x3FFF), Bytes({0x05}));
  // A blank word of 0xFFFF selects the echo: 'V' stands in for on and cycle, 'v' for off.
  EXPECT_EQ(OnOrEcho(0xFFFF), Bytes({0x02, 'V'}));
  EXPECT_EQ(CycleOrEcho(0xFFFF), Bytes({0x02, 'V'}));
  EXPECT_EQ(OffOrEcho(0xFFFF), Bytes({0x02, 'v'}));
}

TEST(WireProtocol, RepliesAreTakenApartByPosition) {
  EXPECT_EQ(RomWord(0x28, 0x05), 0x2805);
  std::string block(kConfigBlockSize, '\0');
  block[0] = '\x47';
  block[1] = '\x0F';
  // The high nibble is filled so that the IdLocation checks below prove only the low one is
  // returned.
  for (int i = 0; i < 8; ++i) block[2 + i] = static_cast<char>(0xF0 | i);
  // Configuration words are low byte first from offset 10, so word 7 sits at 22 and the
  // calibration word follows at 24.
  block[10] = '\xF4';
  block[11] = '\x31';
  block[22] = '\x34';
  block[23] = '\x12';
  block[24] = '\x80';
  block[25] = '\x34';
  EXPECT_EQ(ChipIdWord(block), 0x0F47);
  // The low bits of the ID word are dropped before chips are compared by device: 0x0F47 gives
  // 0x0F40.
  EXPECT_EQ(DeviceId(ChipIdWord(block)), 0x0F40);
  EXPECT_EQ(ConfigBlockWord(block, 1), 0x31F4);
  EXPECT_EQ(ConfigBlockWord(block, 7), 0x1234);
  EXPECT_EQ(CalibrationBlockWord(block), 0x3480);
  EXPECT_EQ(IdLocation(block, 1), 0);
  // Locations count from 1 and start at offset 2, so location 8 is block[9], 0xF7, and reads as 7.
  EXPECT_EQ(IdLocation(block, 8), 7);
  EXPECT_EQ(ChipIdWord(""), 0);  // a short block reads as zeros, never past its end
}

TEST(BoardModels, OneRowPerTypeAndTheLastForAnythingAbove) {
  struct Row {
    int Type;
    const char* Name;
    const char* Caption;
    bool Polarity;
    bool Switch;
  };
  // Type 9 has no row of its own and must give the same values as type 5. Trailing spaces in the
  // captions count in the comparison.
  const Row rows[] = {{0, "Vorna", "Quenzil ", false, false},    {1, "Qelta-A", "Quenzil   ", true, true},
                      {2, "Quenzil", "Quenzil PRG", true, true}, {3, "Dravik", "Quenzil.", false, false},
                      {4, "Zumel", "Quenzil.", false, false},    {5, "Harvo", "Quenzil.", false, false},
                      {9, "Harvo", "Quenzil.", false, false}};
  for (const Row& r : rows) {
    const TBoardModel& m = BoardModel(r.Type);
    EXPECT_STREQ(m.Name, r.Name);
    EXPECT_STREQ(m.CaptionBase, r.Caption);
    EXPECT_EQ(m.PolaritySelectable, r.Polarity);
    EXPECT_EQ(m.HasSerialUsbSwitch, r.Switch);
  }
}
