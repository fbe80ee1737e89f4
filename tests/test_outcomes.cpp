// How each operation ends, as data the command line decides by: the kind,
// and for a difference or a failed write where it was, what the image holds
// there and what the chip does. A 16F84A on the simulated board, whose image
// was read from it.
#include <gtest/gtest.h>

#include <functional>

#include "SimBoardRig.h"
#include "app/TEraseFm.h"
#include "protocol/Outcome.h"
#include "protocol/WireProtocol.h"

namespace {

// The mask keeps 14 bits, the width of this chip's words. Since 37 is odd, no two of the 0x400
// addresses get the same word, so a shifted address shows as a difference. Address 0x123 gives 291
// * 37 + 5 = 10772, which is 0x2A14.
int RomPattern(int address) { return (address * 37 + 5) & 0x3FFF; }

// Fills the simulated chip first and then reads it, so image and chip are equal when a case
// begins. A case then changes one side, and what the command reports comes from that change alone.
struct OutcomeRig : SimBoardRig {
  OutcomeRig() {
    UseShippedChipFile();
    Start();
    EXPECT_TRUE(SelectChip("16F84A"));
    // The simulated chip gets the ID the selected chip record expects, so the question about
    // another chip comes up only where a case changes it.
    const int chipId = Fm->Chip.FChipId;
    Board([chipId](TSimBoard& b) {
      b.Chip.Rom.resize(0x400);
      for (int a = 0; a < 0x400; ++a) b.Chip.Rom[a] = static_cast<uint16_t>(RomPattern(a));
      b.Chip.Eeprom.resize(64);
      // Cell 7 holds 255 - 7 = 248, the expected value in the EEPROM case.
      for (int a = 0; a < 64; ++a) b.Chip.Eeprom[a] = static_cast<uint8_t>(255 - a);
      b.Chip.Id = {0x1, 0x2, 0x3, 0x4, 0xF, 0xF, 0xF, 0xF};
      b.Chip.Config[0] = 0x3FF1;
      b.Chip.ChipId = static_cast<uint16_t>(chipId);
    });
    Fm->ReadButtClick();
    Settle();
    // A message here would mean that the read went wrong and that the cases would compare against
    // a bad image.
    EXPECT_TRUE(H.View.Messages.empty());
    // The erase dialog of the Blank command: a check unless a case says otherwise.
    H.View.OnShowModal = [](TForm&) { return mrOk; };
  }
  // Runs the command until the board and the watchdog have finished with it.
  const TOutcome& Run(const std::function<void(TProjFm&)>& command) {
    // Settle carries the exchange with the board to its end, and the ticks let a time-out run off
    // when the board does not answer. The result is a reference, so read it before the next Run.
    command(*Fm);
    Settle();
    Ticks(50);
    return Fm->Engine.Outcome();
  }
};

// The defaults are expectations too: a case that leaves out area, address, expected or found
// demands that the outcome has none. The ID case therefore checks that no address is given.
struct Case {
  const char* name;
  // May be empty, which the loop tests before calling, since calling an empty std::function
  // throws.
  std::function<void(OutcomeRig&)> arrange;
  std::function<void(TProjFm&)> command;
  TOutcomeKind kind;
  const char* area = "";
  int address = -1, expected = -1, found = -1;
};

void Verify(TProjFm& fm) { fm.VerfButtClick(); }
void Program(TProjFm& fm) { fm.ProgButtClick(); }
// The same command checks or erases, depending on the dialog. With the rig's plain OK it checks.
void Blank(TProjFm& fm) { fm.BlankButtClick(); }

}  // namespace

TEST(Outcome, EveryWayAnOperationEndsIsLeftAsData) {
  const Case cases[] = {
      {"verify of the same chip", {}, Verify, TOutcomeKind::Completed},
      {"a ROM word differs", [](OutcomeRig& r) { r.Board([](TSimBoard& b) { b.Chip.Rom[0x123] ^= 0x0100; }); }, Verify,
       TOutcomeKind::Difference, "ROM", 0x123, RomPattern(0x123), RomPattern(0x123) ^ 0x0100},
      {"an EEPROM byte differs", [](OutcomeRig& r) { r.Board([](TSimBoard& b) { b.Chip.Eeprom[7] = 0x00; }); }, Verify,
       TOutcomeKind::Difference, "EEPROM", 7, 248, 0},
      {"an ID digit differs", [](OutcomeRig& r) { r.Board([](TSimBoard& b) { b.Chip.Id[2] = 0x9; }); }, Verify,
       TOutcomeKind::Difference, "ID"},
      {"a configuration word differs", [](OutcomeRig& r) { r.Board([](TSimBoard& b) { b.Chip.Config[0] = 0x3FF3; }); },
       Verify, TOutcomeKind::Difference, "configuration", 0x2007, 0x3FF1, 0x3FF3},
      {"an image with nothing for the chip",
       [](OutcomeRig& r) {
         // Both areas have to be emptied, as data in either would leave something to compare.
         r.Fm->Image.FRomData.clear();
         r.Fm->Image.FEepromData.clear();
       },
       Verify, TOutcomeKind::NothingToDo},
      {"programming the same image again", {}, Program, TOutcomeKind::Completed},
      {"a ROM word the chip will not take",
       [](OutcomeRig& r) {
         r.Board([](TSimBoard& b) {
           // The word at 0x10 reads as 0 whatever is written. The image wants 16 * 37 + 5 = 597
           // there, so the failure reports 597 expected and 0 found.
           b.Faults.StuckAddress = 0x10;
           b.Faults.StuckValue = 0;
         });
       },
       Program, TOutcomeKind::WriteFailure, "ROM", 0x10, RomPattern(0x10), 0},
      {"programming refused at the blank check's question", [](OutcomeRig& r) { r.H.View.Answers = {mrNo}; }, Program,
       TOutcomeKind::Refused},
      {"a blank check of a used chip", {}, Blank, TOutcomeKind::NotBlank, "ROM, EEPROM, ID, configuration"},
      {"a blank check of an erased chip",
       [](OutcomeRig& r) {
         r.Board([](TSimBoard& b) {
           // All four areas are set to their erased values, the same four the check of the used
           // chip lists as not blank.
           b.Chip.Rom.assign(0x400, 0x3FFF);
           b.Chip.Eeprom.assign(64, 0xFF);
           b.Chip.Id.fill(0xF);
           b.Chip.Config[0] = 0x3FFF;
         });
       },
       Blank, TOutcomeKind::Completed},
      {"an erase",
       [](OutcomeRig& r) {
         // Replaces the rig's handler. Ticking Echip before OK turns the check into an erase. The
         // cast is unchecked, so it relies on the erase dialog being the one shown.
         r.H.View.OnShowModal = [](TForm& form) {
           static_cast<TEraseFm&>(form).Echip.Checked = true;
           return mrOk;
         };
       },
       Blank, TOutcomeKind::Completed},
      {"another chip in the socket, and No to going on",
       [](OutcomeRig& r) {
         // The wrong ID raises a question, and the queued No makes the verify end as refused
         // rather than as a difference.
         r.Board([](TSimBoard& b) { b.Chip.ChipId = 0x1000; });
         r.H.View.Answers = {mrNo};
       },
       Verify, TOutcomeKind::Refused},
      {"a chip whose ID cannot be read", [](OutcomeRig& r) { r.Fm->Chip.FChipId = 0xFFFF; },
       [](TProjFm& fm) { fm.ReadChipID1Click(); }, TOutcomeKind::Unsupported},
      {"a reply that makes no sense",
       [](OutcomeRig& r) { r.Board([](TSimBoard& b) { b.Faults.Replies[std::string(1, pcVoltagesOn)] = "Z"; }); },
       Verify, TOutcomeKind::DataError},
      {"a board that falls silent", [](OutcomeRig& r) { r.Board([](TSimBoard& b) { b.Faults.Silent = true; }); },
       Verify, TOutcomeKind::NoBoard},
      {"the port switched off", [](OutcomeRig& r) { r.Fm->SerialOff1Click(); }, Verify, TOutcomeKind::NoBoard},
      {"a board of another model", [](OutcomeRig& r) { r.Board([](TSimBoard& b) { b.Faults.ReportedType = 3; }); },
       Verify, TOutcomeKind::WrongBoard},
      {"a request the firmware does not know",
       [](OutcomeRig& r) { r.Board([](TSimBoard& b) { b.Faults.Unsupported = {std::string(1, pcReadRom)}; }); }, Verify,
       TOutcomeKind::UnknownRequest},
      {"Cancel during the read",
       [](OutcomeRig& r) {
         // Small pieces spread the ROM read over many notifications, so there is a moment in the
         // middle of it for Cancel to come in.
         r.Board([](TSimBoard& b) { b.ReadPieceSize = 16; });
         r.Fm->Image.FDataChanged = false;
         r.AfterEachNotification([&r] {
           // Cancel is pressed only in the ROM read step. Pressed earlier or later, it would test
           // another step's way out.
           if (r.Fm->Engine.Step() == TStep::ReadRomData) r.Fm->CanButtClick();
         });
       },
       [](TProjFm& fm) { fm.ReadButtClick(); }, TOutcomeKind::Cancelled},
  };
  // Whole replies, and replies in pieces as a USB adapter delivers them.
  for (const bool pieces : {false, true})
    for (const Case& c : cases) {
      // A new rig for each case and each mode, since faults, answers and changed data would carry
      // over.
      OutcomeRig rig;
      if (pieces)
        rig.Board([](TSimBoard& b) {
          // Set before the case's own arrangement, so a case that picks its own piece size keeps
          // it: the Cancel case ends with 16, not 5.
          b.ReadPieceSize = 5;
          b.Faults.Trickle = {std::string(pcInitialise), std::string(1, pcReadConfig), std::string(1, pcRomBlank),
                              std::string(pcProtocol)};
        });
      if (c.arrange) c.arrange(rig);
      const TOutcome& outcome = rig.Run(c.command);
      const std::string name = std::string(c.name) + (pieces ? " (in pieces)" : "");
      // The names are compared instead of the enum values, so a failure prints words.
      EXPECT_EQ(OutcomeKindName(outcome.Kind), OutcomeKindName(c.kind)) << name;
      EXPECT_EQ(outcome.Area, c.area) << name;
      EXPECT_EQ(outcome.Address, c.address) << name;
      EXPECT_EQ(outcome.Expected, c.expected) << name;
      EXPECT_EQ(outcome.Found, c.found) << name;
    }
}

// What an operation found out travels with its outcome, not only in its words.
TEST(Outcome, CarriesWhatTheOperationFoundOut) {
  OutcomeRig rig;
  EXPECT_EQ(rig.Run([](TProjFm& fm) { fm.Version1Click(); }).Value, "P018");

  const int chipId = rig.Fm->Chip.FChipId;
  // Sets the two lowest bits of the ID. The chip still counts as read, and the value carries the
  // bits as the chip gave them.
  rig.Board([](TSimBoard& b) { b.Chip.ChipId = static_cast<uint16_t>(b.Chip.ChipId | 0x0003); });
  const TOutcome& id = rig.Run([](TProjFm& fm) { fm.ReadChipID1Click(); });
  EXPECT_EQ(id.Kind, TOutcomeKind::Completed);
  // The value is text in hex, so it is parsed with base 16 before the comparison.
  EXPECT_EQ(std::stoi(id.Value, nullptr, 16), chipId | 0x0003);

  const TOutcome& blank = rig.Run(Blank);
  EXPECT_EQ(blank.Kind, TOutcomeKind::NotBlank);
  EXPECT_EQ(blank.Value, rig.H.View.Messages.back().Text);
}

// A command starts from nothing: what an earlier one found does not stick.
TEST(Outcome, EachCommandStartsAfresh) {
  OutcomeRig rig;
  rig.Board([](TSimBoard& b) { b.Chip.Rom[0x40] ^= 1; });
  EXPECT_EQ(rig.Run(Verify).Kind, TOutcomeKind::Difference);
  // The chip still differs at 0x40. With the image emptied, the second verify must report nothing
  // to do and not the earlier difference.
  rig.Fm->Image.FRomData.clear();
  rig.Fm->Image.FEepromData.clear();
  EXPECT_EQ(rig.Run(Verify).Kind, TOutcomeKind::NothingToDo);
}
