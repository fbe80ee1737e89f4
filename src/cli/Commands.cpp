// Each command: the controller's operation that the window's button or menu
// item runs, and how its outcome is judged from what the operation left.
#include <fnmatch.h>

#include <iostream>

#include "base/FileUtils.h"
#include "chipdb/ChipRecord.h"
#include "cli/ExitStatus.h"
#include "cli/Session.h"
#include "image/HexDigits.h"
#include "image/HexReader.h"
#include "base/BoardModels.h"
#include "protocol/WireProtocol.h"

namespace {

// Data on standard output, unless the result goes out as JSON.
// Chip names and fuse labels come from the chip list, shown as plain text.
void Out(const CliSession& s, const std::string& line) {
  // Under --json this prints nothing, so a handler also has to put into s.Result whatever a reader
  // of the JSON needs.
  if (!s.O.Json) std::cout << ConsoleView::Printable(line) << "\n";
}

int ReadCommand(CliSession& s) {
  s.RunOperation([&] { s.Fm->Read(); });
  if (int status = s.CommonOutcome()) return status;
  // A read that ran to its end leaves a changed image; one that stopped early
  // (a question answered No) leaves none.
  if (!s.Fm->Image.FDataChanged) return s.Say(esFailed, "the read stopped before the end");
  // Taken from the image in memory before the dry-run return, so a dry run sets it too. The chip
  // has really been read by then; --dry-run holds back just the file.
  s.Checksum = s.ImageChecksumNow();
  const std::string chip = s.Fm->SelectedChipName();
  if (s.O.DryRun) return s.Say(esSuccess, "read " + chip + "; " + s.FileLabel + " not written (--dry-run)");
  // The image goes to FilePath first, and DeliverReadFile runs after that has succeeded. The
  // result then names O.File, the argument as the user gave it, which may be "-".
  if (!s.Fm->SaveImage(s.FilePath)) return s.Say(esFileError, s.FileLabel + ": cannot be written");
  if (int status = s.DeliverReadFile()) return status;
  s.Result["file"] = s.O.File;
  return s.Say(esSuccess, "read " + chip + " into " + s.FileLabel);
}

int VerifyCommand(CliSession& s) {
  s.RunOperation([&] { s.Fm->Verify(); });
  if (int status = s.CommonOutcome()) return status;
  // Tested ahead of the general check below, which would otherwise report a file without data for
  // this chip as esFailed instead of esFileError.
  if (s.Ended(TOutcomeKind::NothingToDo)) return s.Say(esFileError, s.FileLabel + " holds nothing for this chip");
  if (!s.Ended(TOutcomeKind::Completed)) return s.Say(esFailed, "verify ended without a result");
  return s.Say(esSuccess, "verified: the chip holds " + s.FileLabel);
}

// A dry run checks the chip as the real run would (its ID, whether it is
// blank) with the blank check, which reads and changes nothing. Returns
// esSuccess and whether the chip is blank, or the status that ends the run.
int CheckChipWithoutChanging(CliSession& s, bool& blank) {
  s.RunOperation([&] { s.Fm->BlankCheck(); });
  if (int status = s.CommonOutcome()) return status;
  // Completed means blank and NotBlank means not blank. Both are valid answers here, so a chip
  // that holds data still returns esSuccess, and the caller decides what that means.
  if (!s.Ended(TOutcomeKind::Completed) && !s.Ended(TOutcomeKind::NotBlank))
    return s.Say(esFailed, "the chip check ended without a result");
  // Written on the successful path alone, so callers must look at the returned status before they
  // use blank. They test it as a plain int, which relies on esSuccess being 0.
  blank = s.Ended(TOutcomeKind::Completed);
  s.Result["blank"] = blank;
  return esSuccess;
}

int DryRunProgram(CliSession& s) {
  TProjFm& fm = *s.Fm;
  if (fm.Image.FRomData.empty() && fm.Image.FEepromData.empty())
    return s.Say(esFileError, s.FileLabel + " holds nothing for this chip");
  // The questions the real run asks before it reaches the chip, asked and
  // answered as they would be: their answers change only the image in memory.
  if (!fm.ConfirmProgramming()) {
    // CommonOutcome has the first say on why the confirmation failed; the general message about a
    // No is used when it returns 0.
    if (int status = s.CommonOutcome()) return status;
    return s.Say(esFailed, "stopped: a question was answered No");
  }
  bool blank = false;
  if (int status = CheckChipWithoutChanging(s, blank)) return status;
  // The sizes are worked out after ConfirmProgramming because its questions can change the image,
  // and before the two size calls below that report them.
  fm.Engine.SetProgrammingDataSize();
  // Capped at the chip's ROM: if the engine gives 2048 words and the chip has 1024, the dry run
  // reports 1024.
  const int romWords = std::min(fm.Engine.RomProgramSize(), fm.Chip.FRomSize);
  const int eepromBytes = fm.Engine.EepromProgramSize();
  s.Result["rom_words"] = romWords;
  s.Result["eeprom_bytes"] = eepromBytes;
  std::string words;
  // FFuse is indexed from 1, so the loop runs from 1 up to and including the word count.
  for (int k = 1; k <= ConfigWordCount(fm.Chip.FFuseCount); ++k)
    words += (words.empty() ? "" : " ") + Hex4(fm.Config.FFuse[k]);
  const std::string chip = fm.SelectedChipName();
  Out(s, "would write " + std::to_string(romWords) + " ROM words, " + std::to_string(eepromBytes) +
             " EEPROM bytes and the configuration words " + words + " into " + chip);
  // From here on the dry run foretells the question about a chip that is not blank. The real run
  // would not ask it for a blank chip or with the blank check ignored.
  if (!blank && !fm.IgnoreBlankCheck()) {
    // Follows the order of ConsoleView::Ask: the question's own option counts before the policy,
    // so --erase together with --no is still allowed. If it is not allowed, --no ends with
    // esFailed and a run that cannot ask ends with esUnanswered. Where someone could be asked, the
    // question is just shown and the dry run succeeds.
    const bool allowed = s.O.Allowed.count(TQuestion::NotBlank) || s.O.Answers == TAnswerPolicy::Yes;
    const std::string what = fm.Chip.FFlashChip ? "erase it first" : "program over what it holds";
    if (!allowed) {
      const std::string ask = chip + " is not blank: the run would ask whether to " + what + " (--erase answers it)";
      if (s.O.Answers == TAnswerPolicy::No) return s.Say(esFailed, ask + "; --no stops it");
      if (!s.View.CanAsk()) return s.Say(esUnanswered, ask);
      Out(s, ask);
    } else {
      Out(s, chip + " is not blank: would " + what);
    }
  }
  return s.Say(esSuccess, "dry run: nothing was written to " + chip);
}

int ProgramCommand(CliSession& s) {
  // Leaves before TakeSerial, so a dry run takes no serial number.
  if (s.O.DryRun) return DryRunProgram(s);
  if (int status = s.TakeSerial()) return status;
  s.RunOperation([&] { s.Fm->Program(); });
  // The outcome is judged inside a lambda so that its early returns end the judging and not the
  // command. SettleSerial below must run after a failed programming too, once TakeSerial has
  // succeeded.
  const int status = [&] {
    if (int status = s.CommonOutcome()) return status;
    if (s.Ended(TOutcomeKind::NothingToDo)) return s.Say(esFileError, s.FileLabel + " holds nothing for this chip");
    if (!s.Ended(TOutcomeKind::Completed)) return s.Say(esFailed, "programming ended without a result");
    return s.Say(esSuccess, "programmed " + s.Fm->SelectedChipName() + " with " + s.FileLabel);
  }();
  // SettleSerial learns whether the chip was programmed. If settling itself gives a nonzero
  // status, the worse of the two is returned, so a good programming run does not hide it.
  if (int settled = s.SettleSerial(status == esSuccess)) return WorstStatus(status, settled);
  // The number is announced after settling has succeeded. It must be stored in Result as an
  // integer that can be read as uint64_t.
  if (status == esSuccess && s.Result.contains("serial"))
    s.Say(esSuccess, "programmed " + s.Fm->SelectedChipName() + " with " + s.FileLabel + ", serial number " +
                         std::to_string(s.Result["serial"].get<uint64_t>()));
  return status;
}

int BoardCommand(CliSession& s) {
  s.RunOperation([&] { s.Fm->ProtocolVersion(); });
  if (int status = s.CommonOutcome()) return status;
  if (!s.Ended(TOutcomeKind::Completed)) return s.Say(esBoardError, "the board did not tell its protocol number");
  const std::string protocol = s.Fm->LastOutcome().Value;
  s.Result["protocol"] = protocol;
  // Result["device"] is not set in this handler and must already hold a string, because
  // get<std::string>() throws on a missing or null value. Both lines are printed before the
  // protocol is compared, so a board with another protocol is still described.
  Out(s, "board: " + BoardName(s.Fm->Engine.BoardType()) + " on port " + s.PortText() + " (" +
             s.Result["device"].get<std::string>() + ")");
  Out(s, "protocol: " + protocol);
  if (protocol != "P018")
    return s.Say(esFailed, "the board's firmware speaks protocol " + protocol + ", this program P018");
  return esSuccess;
}

// The chip ID question is what the command is for: finding out what is in
// the socket. It goes on.
TModalResult GoOnWithAnotherChip(TQuestion question) { return question == TQuestion::WrongChipId ? mrYes : mrNone; }

int IdCommand(CliSession& s) {
  // Must be set before RunOperation, since the question comes up while the operation runs.
  // ConsoleView::Ask consults OwnAnswer first, and mrNone passes other questions on to the options
  // and the user.
  s.View.OwnAnswer = GoOnWithAnotherChip;
  s.RunOperation([&] { s.Fm->ChipInformation(); });
  if (int status = s.CommonOutcome()) return status;
  if (s.Ended(TOutcomeKind::Unsupported))
    return s.Say(esUsage, "the chip ID cannot be read for " + s.Fm->SelectedChipName());
  if (!s.Ended(TOutcomeKind::Completed)) return s.Say(esFailed, "the chip ID read ended without a result");
  // The chip ID word: the device ID above a 5-bit revision.
  const int word = std::stoi(s.Fm->LastOutcome().Value, nullptr, 16);
  const int revision = word & 0x1F;
  const int id = DeviceId(word);
  const std::vector<std::string> chips = s.ChipsWithId(id);
  s.Result["chip_id"] = Hex4(id);
  s.Result["revision"] = revision;
  s.Result["chips_with_id"] = chips;
  std::string names;
  for (const std::string& n : chips) names += (names.empty() ? "" : " ") + n;
  Out(s, "chip ID: " + Hex4(id) + "  revision: " + std::to_string(revision));
  Out(s, "chips with this ID: " + (names.empty() ? std::string("none in the chip list") : names));
  return esSuccess;
}

int BlankCommand(CliSession& s) {
  s.RunOperation([&] { s.Fm->BlankCheck(); });
  if (int status = s.CommonOutcome()) return status;
  if (!s.Ended(TOutcomeKind::Completed) && !s.Ended(TOutcomeKind::NotBlank))
    return s.Say(esFailed, "the blank check ended without a result");
  const std::string result = s.Fm->LastOutcome().Value;
  const std::string areas = s.Fm->LastOutcome().Area;
  // The factory calibration word is the chip's own: erase writes it back.
  const bool calibrationOnly = s.Ended(TOutcomeKind::NotBlank) && areas.empty();
  const bool blank = s.Ended(TOutcomeKind::Completed) || calibrationOnly;
  s.Result["blank"] = blank;
  s.Result["calibration_word_only"] = calibrationOnly;
  s.Result["result"] = ConsoleView::Lines(result);
  const std::string chip = s.Fm->SelectedChipName();
  // A chip that is not blank ends with esFailed, so the exit status alone answers the question.
  // Result is filled in before this and carries the details in either case.
  if (!blank) return s.Say(esFailed, chip + " is not blank: " + areas + " not erased");
  if (calibrationOnly) return s.Say(esSuccess, chip + " is blank but for its factory calibration word");
  return s.Say(esSuccess, chip + " is blank");
}

int EraseCommand(CliSession& s) {
  // Comes before the dry run and before any operation, so a chip that is not flash is refused
  // without the board being used.
  if (!s.Fm->Chip.FFlashChip)
    return s.Say(esUsage, s.Fm->SelectedChipName() + " is not a flash chip: it cannot be erased");
  if (s.O.DryRun) {
    bool blank = false;
    if (int status = CheckChipWithoutChanging(s, blank)) return status;
    const std::string chip = s.Fm->SelectedChipName();
    Out(s, "would erase " + chip + (blank ? ", which is blank already" : ", which holds data"));
    return s.Say(esSuccess, "dry run: " + chip + " was not erased");
  }
  // The command is the consent the window asks for.
  s.View.OwnAnswer = [](TQuestion question) { return question == TQuestion::EraseChip ? mrYes : mrNone; };
  s.RunOperation([&] { s.Fm->Erase(); });
  if (int status = s.CommonOutcome()) return status;
  if (!s.Ended(TOutcomeKind::Completed)) return s.Say(esFailed, "the erase ended without a result");
  return s.Say(esSuccess, s.Fm->SelectedChipName() + " erased");
}

int CalibCommand(CliSession& s) {
  s.RunOperation([&] { s.Fm->ReadCalibration(); });
  if (int status = s.CommonOutcome()) return status;
  const TProjFm::TCalibrationValues values = s.Fm->CalibrationValues();
  // Success is judged by the OSCAL text and not by the kind of outcome. An empty bandgap is passed
  // on as it is.
  if (values.Oscal.empty()) return s.Say(esFailed, "the calibration read ended without a result");
  s.Result["oscal"] = values.Oscal;
  s.Result["bandgap"] = values.Bandgap;
  Out(s, "OSCAL: " + values.Oscal);
  Out(s, "bandgap: " + values.Bandgap);
  return esSuccess;
}

int SumCommand(CliSession& s) {
  // Works from the file without running an operation: Checksum must have been set before the
  // command starts. This test also protects the two dereferences below.
  if (!s.Checksum || !HexFileHoldsData(s.FilePath)) return s.Say(esFileError, s.FileLabel + ": holds no data record");
  Out(s, "checksum " + SumHex(*s.Checksum) + "  crc32 " + Crc32Hex(*s.Checksum));
  s.Result["file"] = s.O.File;
  return esSuccess;
}

int ChipsCommand(CliSession& s) {
  nlohmann::json list = nlohmann::json::array();
  // No pattern means all chips. Upper case lets the next line find the prefix however it was
  // typed: "pic16f*" becomes "PIC16F*" and then "16F*", which is matched against the names in the
  // list.
  std::string pattern = UpperCase(s.O.Pattern.empty() ? "*" : s.O.Pattern);
  if (pattern.rfind("PIC", 0) == 0) pattern = pattern.substr(3);
  for (const std::string& name : s.Fm->ChipNames()) {
    if (fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
    list.push_back(name);
    Out(s, name);
  }
  s.Result["chips"] = list;
  if (list.empty()) return s.Say(esUsage, "no chip of the chip list matches " + s.O.Pattern);
  return esSuccess;
}

int PortsCommand(CliSession& s) {
  nlohmann::json list = nlohmann::json::array();
  for (int n = 1; n <= 9; ++n) {
    const TPortTarget target = s.Fm->Serial1.MapPort(n);
    // Numbers without a device are skipped but not closed up, so the list may show 1 and 3. The
    // number printed is the one MapPort was asked for.
    if (target.Kind == TPortTarget::ptNone) continue;
    list.push_back({{"port", n}, {"device", target.Name()}});
    Out(s, std::to_string(n) + "  " + target.Name());
  }
  s.Result["ports"] = list;
  // Finding no port is still a success. The note goes to standard error, which keeps standard
  // output to data, and the JSON gets an empty array.
  if (list.empty() && !s.O.Quiet) std::cerr << "quenzil-cli: no serial ports found\n";
  return esSuccess;
}

int FusesCommand(CliSession& s) {
  TProjFm& fm = *s.Fm;
  const int words = ConfigWordCount(fm.Chip.FFuseCount);
  nlohmann::json wordList = nlohmann::json::array();
  for (int k = 1; k <= words; ++k) {
    wordList.push_back(Hex4(fm.Config.FFuse[k]));
    Out(s, "word " + std::to_string(k) + ": " + Hex4(fm.Config.FFuse[k]));
  }
  nlohmann::json settings = nlohmann::json::array();
  for (const TProjFm::TFuseSetting& setting : fm.FuseSettings()) {
    // A setting whose bits fit no known option is listed with this text, in the JSON too, instead
    // of being dropped.
    const std::string value = setting.Value.value_or("(no option matches)");
    settings.push_back({{"setting", setting.Name}, {"value", value}});
    Out(s, setting.Name + ": " + value);
  }
  if (!fm.IdText().empty()) Out(s, "ID: " + fm.IdText());
  s.Result["words"] = wordList;
  s.Result["settings"] = settings;
  s.Result["id"] = fm.IdText();
  s.Result["file"] = s.O.File;
  return esSuccess;
}

// clang-format off
const CliSession::Command kCommands[] = {
    // name     available chip   file   board
    {"program", true,     true,  true,  true,  ProgramCommand},
    {"read",    true,     true,  false, true,  ReadCommand},
    {"verify",  true,     true,  true,  true,  VerifyCommand},
    {"blank",   true,     true,  false, true,  BlankCommand},
    {"erase",   true,     true,  false, true,  EraseCommand},
    {"id",      true,     true,  false, true,  IdCommand},
    {"calib",   true,     true,  false, true,  CalibCommand},
    {"fuses",   true,     true,  true,  false, FusesCommand},
    {"sum",     true,     true,  true,  false, SumCommand},
    {"chips",   true,     false, false, false, ChipsCommand},
    {"ports",   true,     false, false, false, PortsCommand},
    {"board",   true,     false, false, true,  BoardCommand},
};
// clang-format on

}  // namespace

// The name must match exactly, including case. The pointer leads into the static table, so the
// caller does not own it; an unknown name gives nullptr.
const CliSession::Command* CliSession::FindCommand(const std::string& name) {
  for (const Command& c : kCommands)
    if (name == c.Name) return &c;
  return nullptr;
}

std::vector<std::string> CliSession::ChipsWithId(int chipId) const {
  std::vector<std::string> names;
  const TStringList& items = Fm->ChipNames();
  for (size_t i = 0; i < items.size(); ++i) {
    // A list entry for which no record is found gives a negative line and is skipped, so
    // ReadChipRecord gets a found line.
    const int r = FindRecordLine(Fm->FChipInfo, static_cast<int>(i));
    if (r < 0) continue;
    const int id = ReadChipRecord(Fm->FChipInfo, r).FChipId;
    // The mask drops the five revision bits, so 0x1065 and 0x1060 both compare as 0x1060. 0xFFFF
    // has to be ruled out before masking: it would become 0x3FE0 and match a chip that reads
    // 0x3FFF.
    if (id != 0xFFFF && (id & 0x3FE0) == (chipId & 0x3FE0)) names.push_back(items[i]);
  }
  return names;
}
