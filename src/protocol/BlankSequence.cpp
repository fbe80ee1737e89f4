// The blank check that the Blank command and programming share, and how its
// result reads.
#include <algorithm>
#include <utility>

#include "protocol/BlankCheck.h"
#include "protocol/ProtocolEngine.h"
#include "protocol/WireProtocol.h"

// Returns only kIdUsed and kFuseUsed, so the caller can OR it into the ROM and EEPROM bits without
// disturbing them.
int BlankCheckOfBlock(const std::string& block, int fuseCount, const std::array<int, 8>& fuseBlank, bool bandGap) {
  int result = 0;
  for (int i = 1; i <= 8; ++i)
    if (IdLocation(block, i) != 0x0F) result |= kIdUsed;
  // Words are numbered from 1, so fuseBlank[0] is never read; the cap of 7 keeps the index inside
  // the eight-element array even if a chip counts more words.
  for (int i = 1; i <= std::min(fuseCount, 7); ++i) {
    // The bandgap bits are the chip's own calibration, not a programmed value.
    const int mask = i == 1 && bandGap ? 0x0FFF : 0xFFFF;
    // Both sides are masked, since the blank value may carry bandgap bits too: with bandGap, a
    // word 1 of 0x1FFF against a blank 0x3FFF compares 0x0FFF with 0x0FFF and passes.
    if ((ConfigBlockWord(block, i) & mask) != (fuseBlank[i] & mask)) result |= kFuseUsed;
  }
  return result;
}

std::string NotBlankAreas(int result) {
  std::string areas;
  // The order here is the order in the text: a result of 10 (2 + 8) gives "EEPROM, configuration".
  for (const auto& [bit, name] : {std::pair{kRomUsed, "ROM"}, std::pair{kEepromUsed, "EEPROM"},
                                  std::pair{kIdUsed, "ID"}, std::pair{kFuseUsed, "configuration"}})
    if (result & bit) areas += (areas.empty() ? "" : ", ") + std::string(name);
  return areas;
}

std::string BlankResultText(int result, bool hasRom, bool hasEeprom, bool calWord, bool showId) {
  std::string text = "Blank Results: \r\r";
  if (hasRom) {
    text += result & kRomUsed ? "ROM = Not Erased" : "ROM = Erased";
    if (!(result & kRomUsed) && calWord)
      text += result & kRomUsedByCalibration ? " (except calibration ROM)" : " (including calibration ROM)";
  }
  if (hasEeprom) text += std::string("\r") + (result & kEepromUsed ? "EEPROM = Not Erased" : "EEPROM = Erased");
  if (hasRom) {
    if (showId) text += std::string("\r") + (result & kIdUsed ? "ID = Not Erased" : "ID = Erased");
    text += std::string("\r") + (result & kFuseUsed ? "Fuse = Not Erased" : "Fuse = Erased");
  }
  return text;
}

// Each case checks the reply to the previous command, sends the next one and moves FStep on, so
// one exchange is open at a time. FBlankResult gathers the verdicts along the way.
void TProtocolEngine::BlankStep() {
  switch (FStep) {
    case TStep::BlankRom:
      if (RxExpect("V")) {
        FTransferCount = 0;
        // Each chip is judged afresh: automatic programming checks chip after
        // chip without a return to idle in between.
        FBlankResult = 0;
        Host.ShowStatus("Erase Check...");
        Send(RomBlankCommand(Chip.FRomBlank));
        FStep = TStep::BlankRomResult;
      }
      break;
    case TStep::BlankRomResult:
      // Progress bytes and the verdict may arrive together: each in order.
      while (!FRxBuffer.empty() && FStep == TStep::BlankRomResult) {
        // Y means blank, N used, and C blank but for the calibration word; B only reports
        // progress.
        const char reply = FRxBuffer[0];
        FRxBuffer.erase(0, 1);
        // A "B" for every 256 words at most: more would never end the check.
        if (reply == 'B' && FTransferCount >= Chip.FRomSize) {
          FRxError = true;
          return;
        }
        if (reply == 'B' || reply == 'Y') {
          FTransferCount += 256;
          Host.SetProgress(FTransferCount);
        } else if (reply != 'N' && reply != 'C') {
          FRxError = true;
          return;
        }
        if (reply == 'B') continue;
        // Plain assignment is enough here: the result was zeroed when the ROM check began and the
        // EEPROM bit comes later.
        if (reply == 'C') FBlankResult = kRomUsedByCalibration;
        if (reply == 'N') FBlankResult = kRomUsed;
        Send(CycleOrEcho(Chip.FRomBlank));
        // Changing the step ends the loop, so bytes behind the verdict stay in the buffer for the
        // next step.
        FStep = TStep::BlankEeprom;
      }
      break;
    case TStep::BlankEeprom:
      if (RxExpect("V")) {
        Send(pcEepromBlank);
        FStep = TStep::BlankEepromResult;
      }
      break;
    case TStep::BlankEepromResult: {
      // Serial1RxData runs no step on an empty buffer, so the first byte exists.
      const char reply = FRxBuffer[0];
      FRxBuffer.clear();
      if (reply != 'Y' && reply != 'N') {
        FRxError = true;
        break;
      }
      Send(OffOrEcho(Chip.FRomBlank));
      if (reply == 'N') FBlankResult |= kEepromUsed;
      FStep = TStep::BlankResult;
      break;
    }
    case TStep::BlankResult: {
      if (!RxExpect("v")) break;
      // The ID and configuration words need no further exchange: they come from the block the
      // handshake stored.
      FBlankResult |=
          BlankCheckOfBlock(FConfigBlock, Chip.FFuseCount, Chip.FFuseBlank, (Chip.FProgramFlags & 0x02) != 0);
      // This hides only the ID line of the text; the ID bit still counts in the result.
      const bool showId = Chip.Family() != TCoreFamily::Bit12 || Chip.FCoreType == 12;
      const std::string text =
          BlankResultText(FBlankResult, Chip.FRomSize > 0, Chip.FEepromSize > 0, Chip.FCalWord, showId);
      Host.ShowStatus("Blank results...");
      // The user may leave a dialog open for any time, so no ticks may run out meanwhile.
      Host.SetWatchdog(false);
      Host.SetProgress(0);
      FRxBuffer.clear();
      // With no next step this is a blank check alone and ends here; otherwise it opens a
      // programming run, and ProgrammingDecision takes over.
      if (FNextStep == TStep::Idle) {
        SetOutcome(FBlankResult != 0 ? TOutcomeKind::NotBlank : TOutcomeKind::Completed, NotBlankAreas(FBlankResult));
        // SetOutcome replaces the whole record, so the value must be set after it.
        FOutcome.Value = text;
        Host.MessageDlg(text, mtInformation, mbOK);
        Send(pcQuit);
        FStep = TStep::EndQuit;
      } else {
        ProgrammingDecision(text);
      }
      Host.SetWatchdog(true);
      break;
    }
    default:
      break;
  }
}
