// The simulated board on its own: bytes in, bytes out, DTR edges.
#include <gtest/gtest.h>

#include "protocol/WireProtocol.h"
#include "sim/SimBoard.h"

namespace {

// Values are given as ints so that bytes above 0x7F can be listed plainly. Appending them one at a
// time also keeps zero bytes, which a C string literal would end at.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

// A board in programming mode for a chip of this shape.
struct SimFixture {
  TSimBoard Board{1};
  // Sends the initialise command and takes its "PI" here, so what a test reads next is the reply
  // to its own command. The default shape is a 14-bit core with 64 ROM words and 16 EEPROM bytes.
  explicit SimFixture(int romSize = 64, int eepromSize = 16, int coreType = 6, int flags = 0) {
    TChipRecord v;
    v.FRomSize = romSize;
    v.FEepromSize = eepromSize;
    v.FCoreType = coreType;
    v.FProgramFlags = flags;
    Board.Receive(InitialiseCommand(v, false));
    EXPECT_EQ(Board.TakeOutput(), "PI");
  }
  // Joins everything the board has queued into one string, so piece boundaries are lost. Tests
  // about how a reply is split call Receive and TakePiece themselves.
  std::string Say(const std::string& bytes) {
    Board.Receive(bytes);
    return Board.TakeOutput();
  }
};

}  // namespace

TEST(SimBoard, GreetsWhenReleasedFromReset) {
  TSimBoard board(1);  // runs while DTR is high
  board.SetDtr(true);
  // Raising DTR on a board that was not held in reset is no release, so no greeting comes.
  EXPECT_FALSE(board.HasOutput());
  board.SetDtr(false);
  EXPECT_TRUE(board.InReset());
  board.Receive("P\x15");  // ignored while held
  board.SetDtr(true);
  // The greeting alone proves that the bytes sent during reset were dropped and not queued for
  // later.
  EXPECT_EQ(board.TakeOutput(), Bytes({'B', 1}));

  // The polarity is reversed for type 0: high holds it in reset and the falling edge releases it.
  TSimBoard vorna(0);  // runs while DTR is low
  vorna.SetDtr(true);
  vorna.SetDtr(false);
  EXPECT_EQ(vorna.TakeOutput(), Bytes({'B', 0}));
}

TEST(SimBoard, ResetDropsProgrammingModeAndPendingReplies) {
  SimFixture f;
  f.Board.SetDtr(true);
  // The reply is left untaken on purpose. Were it to survive the reset, 128 bytes of ROM would
  // stand before the greeting.
  f.Board.Receive(std::string(1, pcReadRom));
  f.Board.SetDtr(false);
  f.Board.SetDtr(true);
  EXPECT_EQ(f.Board.TakeOutput(), Bytes({'B', 1}));
  EXPECT_FALSE(f.Board.InProgrammingMode());
}

TEST(SimBoard, CommandsArriveInAnyPieces) {
  TSimBoard board;
  TChipRecord v;
  v.FRomSize = 8;
  const std::string init = InitialiseCommand(v, false);
  for (char c : init) {
    // Checked before each byte goes in, so a reply that came before the last byte of the command
    // would fail here.
    EXPECT_FALSE(board.HasOutput());
    board.Receive(std::string(1, c));
  }
  EXPECT_EQ(board.TakeOutput(), "PI");
  EXPECT_TRUE(board.InProgrammingMode());
}

TEST(SimBoard, PromptCommands) {
  TSimBoard board;
  board.ProtocolNumber = "P017";
  board.Receive("P\x15");
  EXPECT_EQ(board.TakeOutput().substr(1), "P017");
  board.Receive(std::string(1, pcQuit));
  EXPECT_EQ(board.TakeOutput(), "Q");
  board.Receive("?");  // nothing unsupported is waiting
  EXPECT_FALSE(board.HasOutput());
}

TEST(SimBoard, HandshakeReplies) {
  SimFixture f;
  f.Board.Chip.ChipId = 0x0F47;
  EXPECT_EQ(f.Say(std::string(1, pcBoardType)), Bytes({1}));
  EXPECT_EQ(f.Say(std::string(1, pcVoltagesOn)), "V");
  const std::string config = f.Say(std::string(1, pcReadConfig));
  ASSERT_EQ(config.size(), kConfigReplySize);
  EXPECT_EQ(config[0], 'C');
  EXPECT_EQ(ChipIdWord(config.substr(1)), 0x0F47);
  // The block helpers expect the reply without its leading 'C', hence substr(1).
  EXPECT_EQ(ConfigBlockWord(config.substr(1), 1), 0x3FFF);  // a fresh 14-bit chip
  EXPECT_EQ(f.Say(std::string(1, pcVoltagesOff)), "v");
  EXPECT_EQ(f.Say(Bytes({pcEcho, 'V'})), "V");
  EXPECT_EQ(f.Say(std::string(1, pcQuit)), "Q");
  EXPECT_FALSE(f.Board.InProgrammingMode());
}

TEST(SimBoard, BoardTypeFaults) {
  SimFixture f;
  f.Board.Faults.ReportedType = 3;
  EXPECT_EQ(f.Say(std::string(1, pcBoardType)), Bytes({3}));
  f.Board.Faults.OldFirmware = true;
  // OldFirmware wins over ReportedType, which is still 3 here.
  EXPECT_EQ(f.Say(std::string(1, pcBoardType)), "X");
  EXPECT_EQ(f.Say("P"), "P");
}

TEST(SimBoard, ReadsComeInWholeBlocks) {
  // Neither size fills a whole number of 16-byte blocks: 10 words are 20 bytes and go out as 32,
  // and so do 20 EEPROM bytes.
  SimFixture f(10, 20);
  for (int i = 0; i < 10; ++i) f.Board.Chip.Rom[i] = static_cast<uint16_t>(0x100 + i);
  f.Board.Chip.Eeprom[19] = 0x42;
  const std::string rom = f.Say(std::string(1, pcReadRom));
  ASSERT_EQ(rom.size(), 32u);  // 10 words padded to 16
  EXPECT_EQ(rom.substr(0, 2), Bytes({0x01, 0x00}));
  // Words travel high byte first, so word 9 sits at bytes 18 and 19. Word 10 is past the end of
  // the ROM and reads as an erased 14-bit word.
  EXPECT_EQ(rom.substr(18, 2), Bytes({0x01, 0x09}));
  EXPECT_EQ(rom.substr(20, 2), Bytes({0x3F, 0xFF}));
  const std::string eeprom = f.Say(std::string(1, pcReadEeprom));
  ASSERT_EQ(eeprom.size(), 32u);
  EXPECT_EQ(eeprom[19], '\x42');
  EXPECT_EQ(eeprom[20], '\xFF');

  SimFixture noRom(0, 0);
  EXPECT_EQ(noRom.Say(std::string(1, pcReadRom)).size(), 16u);  // still one block
}

TEST(SimBoard, ReadPiecesAreDeliveredSeparately) {
  SimFixture f(32, 0);
  // Counted in bytes, and free to cut through a block: 32 words are 64 bytes, delivered as 40 and
  // 24.
  f.Board.ReadPieceSize = 40;
  f.Board.Receive(std::string(1, pcReadRom));
  EXPECT_EQ(f.Board.TakePiece().size(), 40u);
  EXPECT_EQ(f.Board.TakePiece().size(), 24u);
  EXPECT_FALSE(f.Board.HasOutput());
}

TEST(SimBoard, ProgramsRomWithYAndPPacing) {
  SimFixture f(32, 0);
  // "Y" asks for the next block of 16 words and "P" ends the job, so 32 words give Y, Y, P. A
  // count of zero gets its "P" at once, with no block asked for.
  EXPECT_EQ(f.Say(ProgramRomCommand(32)), "Y");
  std::string block;
  for (int i = 0; i < 16; ++i) block += HighFirst(0x2800 + i);
  EXPECT_EQ(f.Say(block.substr(0, 10)), "");  // waits for the whole block
  EXPECT_EQ(f.Say(block.substr(10)), "Y");
  EXPECT_EQ(f.Say(block), "P");
  EXPECT_EQ(f.Board.Chip.Rom[0], 0x2800);
  // The same block went in twice, so word 31 holds the block's last value, 0x2800 + 15.
  EXPECT_EQ(f.Board.Chip.Rom[31], 0x280F);
  EXPECT_EQ(f.Say(ProgramRomCommand(0)), "P");
}

TEST(SimBoard, StuckWordFailsItsBlockWithAddressAndReadBack) {
  SimFixture f(32, 0);
  // Word 16 is the first of the second block, so the first block still passes.
  f.Board.Faults.StuckAddress = 0x10;
  f.Board.Faults.StuckValue = 0x3FFF;
  std::string block(32, '\0');
  EXPECT_EQ(f.Say(ProgramRomCommand(32)), "Y");
  EXPECT_EQ(f.Say(block), "Y");
  // The address in a failure reply is one past the bad word: 0x10 is sent as 0x0011, followed by
  // the value read back.
  EXPECT_EQ(f.Say(block), Bytes({'N', 0x00, 0x11, 0x3F, 0xFF}));
  EXPECT_EQ(f.Say(std::string(1, pcVoltagesOff)), "v");  // back in command mode
}

TEST(SimBoard, OneTimeProgrammablePartsOnlyClearBits) {
  SimFixture f(32, 0);
  f.Board.Chip.Flash = false;
  f.Board.Chip.Rom[0] = 0x0F00;
  // Bits can only go from 1 to 0, so writing 0x3000 over 0x0F00 leaves 0x3000 & 0x0F00 = 0. That
  // differs from what was asked, and word 0 is reported as address 1.
  std::string block = HighFirst(0x3000) + std::string(30, '\0');
  EXPECT_EQ(f.Say(ProgramRomCommand(16)), "Y");
  EXPECT_EQ(f.Say(block), Bytes({'N', 0x00, 0x01, 0x00, 0x00}));
  EXPECT_EQ(f.Say(std::string(1, pcErase)), "Y");
  EXPECT_EQ(f.Board.Chip.Rom[0], 0x0000);  // pcErase leaves it as it was
}

TEST(SimBoard, ProgramsEepromTwoBytesPerRequest) {
  SimFixture f(0, 16);
  EXPECT_EQ(f.Say(ProgramEepromCommand(4)), "Y");
  EXPECT_EQ(f.Say(Bytes({1, 2})), "Y");
  EXPECT_EQ(f.Say(Bytes({3, 4})), "P");
  EXPECT_EQ(f.Board.Chip.Eeprom[3], 4);
  EXPECT_EQ(f.Say(std::string(1, pcEepromBlank)), "N");
}

TEST(SimBoard, ConfigurationIdAndCalibration) {
  SimFixture f(32, 0, 6, 0x01);  // with a calibration word at the end of ROM
  TFuseWords fuse{};
  fuse[1] = 0x3F31;
  fuse[2] = 0x1234;
  EXPECT_EQ(f.Say(ProgramConfigCommand("12AB", fuse)).size(), 1u);
  std::string block = f.Say(std::string(1, pcReadConfig)).substr(1);
  EXPECT_EQ(IdLocation(block, 4), 0x0B);
  // Only four ID digits were sent; the fifth location still reads as erased.
  EXPECT_EQ(IdLocation(block, 5), 0x0F);
  EXPECT_EQ(ConfigBlockWord(block, 1), 0x3F31);
  EXPECT_EQ(ConfigBlockWord(block, 2), 0x1234);

  EXPECT_EQ(f.Say(WriteCalibrationCommand(0x3480, 0x3FFF)), "Y");
  block = f.Say(std::string(1, pcReadConfig)).substr(1);
  EXPECT_EQ(CalibrationBlockWord(block), 0x3480);
  EXPECT_EQ(f.Board.Chip.Rom[31], 0x3480);
  // The second argument of the calibration command replaced configuration word 1, which held
  // 0x3F31 until now.
  EXPECT_EQ(ConfigBlockWord(block, 1), 0x3FFF);
  EXPECT_EQ(f.Say(RomBlankCommand(0x3FFF)), "C");  // blank but for the calibration word
}

TEST(SimBoard, SixteenBitConfigurationGoesInWithProgramFuses) {
  SimFixture f(512, 0, 1);
  TFuseWords fuse{};
  fuse[1] = 0x2200;
  f.Say(ProgramConfigCommand("12345678", fuse));
  std::string block = f.Say(std::string(1, pcReadConfig)).substr(1);
  EXPECT_EQ(IdLocation(block, 8), 8);
  // The ID digits were stored, but on this core the same command leaves the configuration words
  // erased until ProgramFusesCommand.
  EXPECT_EQ(ConfigBlockWord(block, 1), 0xFFFF);
  EXPECT_EQ(f.Say(ProgramFusesCommand(fuse)), "Y");
  block = f.Say(std::string(1, pcReadConfig)).substr(1);
  EXPECT_EQ(ConfigBlockWord(block, 1), 0x2200);
}

TEST(SimBoard, BlankCheckCountsProgressAndErases) {
  SimFixture f(1024, 0);
  EXPECT_EQ(f.Say(RomBlankCommand(0x3FFF)), "BBBY");
  f.Board.Chip.Rom[5] = 0;
  // The check runs to the end before giving its verdict: a bad word at address 5 still gets all
  // three progress bytes.
  EXPECT_EQ(f.Say(RomBlankCommand(0x3FFF)), "BBBN");
  EXPECT_EQ(f.Say(std::string(1, pcErase)), "Y");
  EXPECT_EQ(f.Board.Chip.Rom[5], 0x3FFF);

  SimFixture noRom(0, 512);
  noRom.Board.Receive(std::string(1, pcErase));
  // Here the progress comes from the EEPROM: 512 bytes give two "C"s, while the 1024-word chip
  // without EEPROM above answered with a bare "Y".
  EXPECT_EQ(noRom.Board.TakePiece(), "C");  // progress bytes stand alone
  EXPECT_EQ(noRom.Board.TakePiece(), "C");
  EXPECT_EQ(noRom.Board.TakePiece(), "Y");
}

TEST(SimBoard, WaitsForChipInsertionAndRemoval) {
  TSimBoard board;
  board.RemoveChip();
  board.Receive(std::string(pcWaitInsert));
  // One request gets two answers: "PA" at once, and "Y" only when the chip moves.
  EXPECT_EQ(board.TakePiece(), "PA");
  EXPECT_FALSE(board.HasOutput());
  board.InsertChip();
  EXPECT_EQ(board.TakePiece(), "Y");
  board.Receive(std::string(pcWaitRemove));
  EXPECT_EQ(board.TakePiece(), "PA");
  board.RemoveChip();
  EXPECT_EQ(board.TakePiece(), "Y");
}

TEST(SimBoard, DebugVector) {
  SimFixture f(16384, 0, 1);
  EXPECT_EQ(f.Say(std::string(1, pcReadDebug)), Bytes({0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(f.Say(WriteDebugCommand({0xF0, 0x01, 0x00})), "Y");
  // Three bytes are written but four come back, with 0xEF in front.
  EXPECT_EQ(f.Say(std::string(1, pcReadDebug)), Bytes({0xEF, 0xF0, 0x01, 0x00}));
}

TEST(SimBoard, FaultsSilenceWrongRepliesAndUnknownCommands) {
  SimFixture f;
  f.Board.Faults.Replies[std::string(1, pcVoltagesOn)] = "X";
  EXPECT_EQ(f.Say(std::string(1, pcVoltagesOn)), "X");
  f.Board.Faults.Unsupported.insert(std::string(1, pcReadDebug));
  EXPECT_EQ(f.Say(std::string(1, pcReadDebug)), "");
  EXPECT_EQ(f.Say("?"), "??");
  // Set last, because it mutes every later reply in this test.
  f.Board.Faults.Silent = true;
  EXPECT_EQ(f.Say(std::string(1, pcQuit)), "");
  f.Board.SetDtr(true);
  f.Board.SetDtr(false);
  f.Board.SetDtr(true);
  EXPECT_FALSE(f.Board.HasOutput());  // not even a greeting
}

TEST(SimBoard, TrickledRepliesComeOneBytePerPiece) {
  TSimBoard board;
  // Faults are keyed by command, so only the initialise reply is split, and the entry must be in
  // place before the command arrives.
  board.Faults.Trickle.insert(std::string(pcInitialise));
  board.Receive(InitialiseCommand({}, false));
  EXPECT_EQ(board.TakePiece(), "P");
  EXPECT_EQ(board.TakePiece(), "I");
}
