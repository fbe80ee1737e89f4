#include "sim/SimBoard.h"

#include <algorithm>

#include "protocol/WireProtocol.h"

namespace {

uint8_t U8(char c) { return static_cast<uint8_t>(c); }

int Word16(const std::string& bytes, size_t highAt) { return U8(bytes[highAt]) * 256 + U8(bytes[highAt + 1]); }

// Erased program word from the core type code the host sent.
int BlankForCoreType(int coreType) {
  switch (coreType) {
    case 0:
    case 1:
    case 2:
      return kBlank16;
    case 4:
    case 11:
    case 12:
      return kBlank12;
    default:
      return kBlank14;
  }
}

// Bytes that follow each programming-mode command.
size_t ArgumentCount(char command) {
  switch (command) {
    case pcEcho:
    case pcRomBlank:
      return 1;
    case pcProgramRom:
    case pcProgramEeprom:
      return 2;
    case pcWriteDebug:
      return 3;
    case pcWriteCalibration:
    case pcWriteCalibration2:
      return 4;
    case pcProgramConfig:
    case pcProgramFuses:
      return kConfigArgumentSize;
    default:
      return 0;
  }
}

// What an erase leaves in a chip's configuration words.
std::array<uint16_t, 7> ErasedConfigOf(const TSimChip& chip, int romBlank) {
  if (chip.ErasedConfig) return *chip.ErasedConfig;
  std::array<uint16_t, 7> words;
  words.fill(static_cast<uint16_t>(romBlank));
  return words;
}

}  // namespace

TSimBoard::TSimBoard(int boardType) : BoardType(boardType), RunLevel(boardType == 1 || boardType == 2) {}

// ---- Output ----

void TSimBoard::Record(bool fromHost, const std::string& bytes) {
  if (!RecordConversation) return;
  if (Conversation.empty() || Conversation.back().FromHost != fromHost)
    Conversation.push_back({fromHost, bytes});
  else
    Conversation.back().Bytes += bytes;
}

void TSimBoard::Emit(const std::string& bytes) {
  if (bytes.empty() || Faults.Silent) return;
  Record(false, bytes);
  if (FOutput.empty() || !FJoinNext)
    FOutput.push_back(bytes);
  else
    FOutput.back() += bytes;
  FJoinNext = true;
}

void TSimBoard::EmitPiece(const std::string& bytes) {
  FJoinNext = false;
  Emit(bytes);
  FJoinNext = false;
}

void TSimBoard::EmitRead(const std::string& bytes) {
  if (ReadPieceSize == 0) {
    Emit(bytes);
    return;
  }
  for (size_t at = 0; at < bytes.size(); at += ReadPieceSize) EmitPiece(bytes.substr(at, ReadPieceSize));
}

std::string TSimBoard::TakePiece() {
  if (FOutput.empty()) return {};
  std::string piece = std::move(FOutput.front());
  FOutput.pop_front();
  if (FOutput.empty()) FJoinNext = false;
  return piece;
}

std::string TSimBoard::TakeOutput() {
  std::string all;
  while (!FOutput.empty()) all += TakePiece();
  return all;
}

void TSimBoard::Reply(const std::string& command, const std::string& reply) {
  Commands.push_back(command);
  auto replaced = Faults.Replies.find(command);
  const std::string& bytes = replaced != Faults.Replies.end() ? replaced->second : reply;
  if (!Faults.Trickle.count(command)) {
    Emit(bytes);
    return;
  }
  for (char c : bytes) EmitPiece(std::string(1, c));
}

// ---- Reset line and socket ----

void TSimBoard::SetDtr(bool level) {
  if (level == FDtr) return;
  FDtr = level;
  if (level != RunLevel) {
    // Held in reset: whatever was under way is gone.
    FInReset = true;
    FMode = TMode::Prompt;
    FVoltagesOn = false;
    FAwaitingInsert = FAwaitingRemove = FProbeOwed = false;
    FIn.clear();
    FOutput.clear();
    FJoinNext = false;
  } else if (FInReset) {
    FInReset = false;
    const int type = Faults.AlternateGreeting && FGreetings++ % 2 == 0 ? *Faults.AlternateGreeting : BoardType;
    if (Faults.SplitGreeting) {
      EmitPiece("B");
      EmitPiece(std::string(1, static_cast<char>(type)));
    } else {
      EmitPiece(std::string{'B', static_cast<char>(type)});
    }
  }
}

void TSimBoard::InsertChip() {
  if (!ChipPresent && !Tray.empty()) {
    Chip = Tray.front();
    Tray.pop_front();
  }
  ChipPresent = true;
  if (FAwaitingInsert) EmitPiece("Y");
  FAwaitingInsert = false;
}

void TSimBoard::RemoveChip() {
  if (ChipPresent) Removed.push_back(Chip);
  ChipPresent = false;
  if (FAwaitingRemove) EmitPiece("Y");
  FAwaitingRemove = false;
}

TSimChip TSimBoard::FreshChip() const {
  const TSimChip& last = Chip;  // still the chip taken out, if it is out
  TSimChip fresh;
  fresh.ChipId = last.ChipId;
  fresh.Flash = last.Flash;
  fresh.Calibration = last.Calibration;
  fresh.Rom.assign(last.Rom.size(), static_cast<uint16_t>(FRomBlank));
  fresh.Eeprom.assign(last.Eeprom.size(), 0xFF);
  fresh.ErasedConfig = last.ErasedConfig;
  fresh.Config = ErasedConfigOf(last, FRomBlank);
  if (HasCalibrationWord() && !fresh.Rom.empty()) fresh.Rom.back() = last.Rom.back();
  return fresh;
}

// ---- Input ----

void TSimBoard::Receive(const std::string& bytes) {
  if (FInReset) return;
  Record(true, bytes);
  FIn += bytes;
  for (;;) {
    if (FIn.empty()) return;
    bool took = false;
    switch (FMode) {
      case TMode::Prompt:
        took = TakePromptCommand();
        break;
      case TMode::Programming:
        took = TakeProgrammingCommand();
        break;
      case TMode::RomData:
        took = TakeRomData();
        break;
      case TMode::EepromData:
        took = TakeEepromData();
        break;
    }
    if (!took) return;
  }
}

bool TSimBoard::TakePromptCommand() {
  const char first = FIn[0];
  if (first == pcProbe[0] || first == pcQuit) {
    FIn.erase(0, 1);
    if (first == pcQuit) {
      Reply(std::string(1, pcQuit), "Q");
    } else if (FProbeOwed) {
      FProbeOwed = false;
      Reply(std::string(pcProbe), "??");
    }
    return true;
  }
  if (first != 'P') {
    FIn.erase(0, 1);  // noise at the prompt
    return true;
  }
  if (FIn.size() < 2) return false;
  const std::string command = FIn.substr(0, 2);
  if (Faults.Unsupported.count(command)) {
    FIn.erase(0, 2);
    Commands.push_back(command);
    FProbeOwed = true;
    return true;
  }
  if (command == pcInitialise) {
    if (FIn.size() < 2 + FVars.size()) return false;
    const std::array<uint8_t, 11> before = FVars;
    std::copy_n(FIn.begin() + 2, FVars.size(), FVars.begin());
    FIn.erase(0, 2 + FVars.size());
    ApplyProgrammingVariables(before);
    FMode = TMode::Programming;
    Reply(command, "PI");
    return true;
  }
  FIn.erase(0, 2);
  if (command == pcWaitInsert) {
    Reply(command, "PA");
    if (!ChipPresent)
      FAwaitingInsert = true;
    else
      EmitPiece("Y");
  } else if (command == pcWaitRemove) {
    Reply(command, "PA");
    if (ChipPresent)
      FAwaitingRemove = true;
    else
      EmitPiece("Y");
  } else if (command == pcProtocol) {
    Reply(command, "P" + ProtocolNumber);
  }
  return true;
}

bool TSimBoard::TakeProgrammingCommand() {
  const char command = FIn[0];
  const std::string key(1, command);
  if (Faults.Unsupported.count(key)) {
    FIn.erase(0, 1);
    Commands.push_back(key);
    FProbeOwed = true;
    return true;
  }
  const size_t size = 1 + ArgumentCount(command);
  if (FIn.size() < size) return false;
  const std::string args = FIn.substr(1, size - 1);
  FIn.erase(0, size);
  const size_t romSize = Chip.Rom.size();
  switch (command) {
    case pcQuit:
      FMode = TMode::Prompt;
      FVoltagesOn = false;
      Reply(key, "Q");
      break;
    case pcEcho:
      Reply(key, args);
      break;
    case pcVoltagesOn:
    case pcCycleVoltages:
      FVoltagesOn = true;
      Reply(key, "V");
      break;
    case pcVoltagesOff:
      FVoltagesOn = false;
      Reply(key, "v");
      break;
    case pcProgramRom:
    case pcProgramEeprom:
      FCount = Word16(args, 0);
      FDone = 0;
      if (FCount > 0) FMode = command == pcProgramRom ? TMode::RomData : TMode::EepromData;
      Reply(key, FCount > 0 ? "Y" : "P");
      break;
    case pcProgramConfig: {
      ++Written.ConfigCommands;
      for (size_t i = 0; i < Chip.Id.size(); ++i)
        Chip.Id[i] = static_cast<uint8_t>(Programmed(Chip.Id[i], U8(args[2 + i]), 0x0F));
      // 16-bit cores take their configuration words later, with pcProgramFuses.
      if (CoreFamilyOf(FRomBlank) != TCoreFamily::Bit16)
        for (size_t i = 0; i < Chip.Config.size(); ++i)
          Chip.Config[i] = Programmed(Chip.Config[i], U8(args[10 + 2 * i]) + 256 * U8(args[11 + 2 * i]), 0xFFFF);
      Reply(key, "Y");
      break;
    }
    case pcProgramFuses:
      ++Written.ConfigCommands;
      for (size_t i = 0; i < Chip.Config.size(); ++i)
        Chip.Config[i] = Programmed(Chip.Config[i], U8(args[10 + 2 * i]) + 256 * U8(args[11 + 2 * i]), 0xFFFF);
      Reply(key, "Y");
      break;
    case pcWriteCalibration:
    case pcWriteCalibration2: {
      // A failed write-back (a fault reply "C" or "F") leaves what failed erased.
      const auto fault = Faults.Replies.find(key);
      const std::string failed = fault != Faults.Replies.end() ? fault->second : "";
      if (failed != "C") SetCalibrationWord(static_cast<uint16_t>(Word16(args, 0)));
      if (failed != "C" && failed != "F")
        Chip.Config[command == pcWriteCalibration ? 0 : 1] = static_cast<uint16_t>(Word16(args, 2));
      Reply(key, "Y");
      break;
    }
    case pcReadRom: {
      // Whole blocks of 8 words, at least one, until the ROM size is covered.
      const size_t words = std::max<size_t>(8, (HostRomSize() + 7) / 8 * 8);
      std::string bytes;
      for (size_t a = 0; a < words; ++a) bytes += HighFirst(ReadRomWord(a));
      Commands.push_back(key);
      EmitRead(bytes);
      break;
    }
    case pcReadEeprom: {
      const size_t size = std::max<size_t>(kReadBlockSize, (HostEepromSize() + 15) / 16 * 16);
      std::string bytes(size, '\xFF');
      std::copy_n(Chip.Eeprom.begin(), std::min(size, Chip.Eeprom.size()), bytes.begin());
      Commands.push_back(key);
      EmitRead(bytes);
      break;
    }
    case pcReadConfig:
      Reply(key, ConfigReply());
      break;
    case pcErase:
      Commands.push_back(key);
      Erase();
      // A chip without ROM reports progress while its EEPROM is cleared.
      if (romSize == 0)
        for (size_t done = 0; done < Chip.Eeprom.size(); done += 256) EmitPiece("C");
      EmitPiece(Faults.Replies.count(key) ? Faults.Replies[key] : "Y");
      break;
    case pcRomBlank:
      Reply(key, RomBlankReply());
      break;
    case pcEepromBlank: {
      const bool blank = std::all_of(Chip.Eeprom.begin(), Chip.Eeprom.end(), [](uint8_t b) { return b == 0xFF; });
      Reply(key, blank ? "Y" : "N");
      break;
    }
    case pcBoardType:
      Reply(key, Faults.OldFirmware ? std::string("X")
                                    : std::string(1, static_cast<char>(Faults.ReportedType.value_or(BoardType))));
      break;
    case pcWriteDebug:
      Chip.DebugVector = {0xEF, U8(args[0]), U8(args[1]), U8(args[2])};
      Reply(key, "Y");
      break;
    case pcReadDebug:
      Reply(key, std::string(Chip.DebugVector.begin(), Chip.DebugVector.end()));
      break;
    case pcOldFirmwareAck:
      Reply(key, "P");
      break;
    default:
      if (command == pcProbe[0] && FProbeOwed) {
        FProbeOwed = false;
        Reply(key, "??");
      }
      break;  // anything else is not a command
  }
  return true;
}

bool TSimBoard::TakeRomData() {
  const size_t blockBytes = 2 * kProgramRomBlockWords;
  if (FIn.size() < blockBytes) return false;
  const std::string block = FIn.substr(0, blockBytes);
  FIn.erase(0, blockBytes);
  for (int i = 0; i < kProgramRomBlockWords; ++i, ++FDone) {
    const uint16_t value = static_cast<uint16_t>(Word16(block, 2 * i));
    if (!WriteRomWord(FDone, value)) {
      FMode = TMode::Programming;
      std::string failure(1, 'N');
      failure += HighFirst(FDone + 1);
      failure += HighFirst(ReadRomWord(FDone));
      Emit(failure);
      return true;
    }
  }
  if (FDone >= FCount) FMode = TMode::Programming;
  Emit(FDone >= FCount ? "P" : "Y");
  return true;
}

bool TSimBoard::TakeEepromData() {
  if (FIn.size() < 2) return false;
  for (int i = 0; i < 2; ++i, ++FDone)
    if (FDone < static_cast<int>(Chip.Eeprom.size())) {
      Chip.Eeprom[FDone] = static_cast<uint8_t>(Programmed(Chip.Eeprom[FDone], U8(FIn[i]), 0xFF));
      ++Written.EepromBytes;
    }
  FIn.erase(0, 2);
  if (FDone >= FCount) FMode = TMode::Programming;
  Emit(FDone >= FCount ? "P" : "Y");
  return true;
}

// ---- The chip ----

void TSimBoard::ApplyProgrammingVariables(const std::array<uint8_t, 11>& before) {
  FRomBlank = BlankForCoreType(FVars[4]);
  if (Chip.FixedSize) return;
  if (Chip.Rom.empty() && Chip.Eeprom.empty()) Chip.Config.fill(static_cast<uint16_t>(FRomBlank));
  // The same kind told a smaller ROM size (to read back only a part of it) is
  // still the chip in the socket: it keeps every word.
  const bool sameKind = std::equal(FVars.begin() + 2, FVars.end(), before.begin() + 2);
  if (!sameKind || HostRomSize() > Chip.Rom.size()) Chip.Rom.resize(HostRomSize(), static_cast<uint16_t>(FRomBlank));
  Chip.Eeprom.resize(HostEepromSize(), 0xFF);
}

uint16_t TSimBoard::Programmed(uint16_t old, uint16_t value, uint16_t mask) const {
  return static_cast<uint16_t>((Chip.Flash ? value : (old & value)) & mask);
}

uint16_t TSimBoard::ReadRomWord(size_t address) const {
  if (Faults.StuckAddress && static_cast<size_t>(*Faults.StuckAddress) == address) return Faults.StuckValue;
  return address < Chip.Rom.size() ? Chip.Rom[address] : static_cast<uint16_t>(FRomBlank);
}

bool TSimBoard::WriteRomWord(size_t address, uint16_t value) {
  const uint16_t wanted = static_cast<uint16_t>(value & FRomBlank);
  if (address >= Chip.Rom.size()) return true;  // padding beyond the chip
  ++Written.RomWords;
  if (Faults.StuckAddress && static_cast<size_t>(*Faults.StuckAddress) == address) return wanted == Faults.StuckValue;
  Chip.Rom[address] = Programmed(Chip.Rom[address], value, static_cast<uint16_t>(FRomBlank));
  return Chip.Rom[address] == wanted;
}

uint16_t TSimBoard::CalibrationWord() const {
  if (HasCalibrationWord() && !Chip.Rom.empty()) return ReadRomWord(Chip.Rom.size() - 1);
  return Chip.Calibration;
}

void TSimBoard::SetCalibrationWord(uint16_t value) {
  if (HasCalibrationWord() && !Chip.Rom.empty())
    Chip.Rom.back() = value;
  else
    Chip.Calibration = value;
}

std::string TSimBoard::ConfigReply() const {
  std::string reply(1, 'C');
  reply += LowFirst(Chip.ChipId);
  for (uint8_t digit : Chip.Id) reply += static_cast<char>(digit);
  for (uint16_t word : Chip.Config) reply += LowFirst(word);
  return reply + LowFirst(CalibrationWord());
}

std::string TSimBoard::RomBlankReply() const {
  bool romUsed = false;
  bool calibrationUsed = false;
  for (size_t a = 0; a < Chip.Rom.size(); ++a) {
    if (ReadRomWord(a) == FRomBlank) continue;
    if (HasCalibrationWord() && a + 1 == Chip.Rom.size())
      calibrationUsed = true;
    else
      romUsed = true;
  }
  // One "B" for each 256 words checked before the last group.
  const size_t groups = (Chip.Rom.size() + 255) / 256;
  std::string reply(groups > 0 ? groups - 1 : 0, 'B');
  return reply + (romUsed ? "N" : calibrationUsed ? "C" : "Y");
}

void TSimBoard::Erase() {
  if (!Chip.Flash) return;
  std::fill(Chip.Rom.begin(), Chip.Rom.end(), static_cast<uint16_t>(FRomBlank));
  std::fill(Chip.Eeprom.begin(), Chip.Eeprom.end(), 0xFF);
  Chip.Id.fill(0x0F);
  Chip.Config = ErasedConfigOf(Chip, FRomBlank);
  Chip.Calibration = 0xFFFF;
  Chip.DebugVector.fill(0xFF);
}
