// A programmer board in software with a chip in its socket: bytes from the
// host go in, the board's replies come out. Pure state: no threads, no clock,
// no port; the line device (SimLine.h) carries its bytes.
//
// It greets after a DTR reset, sizes the chip from the programming variables,
// answers every command of the wire protocol, paces programming with "Y" and
// "P", sends reads in whole 16-byte blocks, and takes faults for tests.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// What the socket holds. ID locations keep one digit each; configuration
// words 1 to 7 are Config[0..6].
struct TSimChip {
  std::vector<uint16_t> Rom;
  std::vector<uint8_t> Eeprom;
  std::array<uint8_t, 8> Id{0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F};
  std::array<uint16_t, 7> Config{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  // What an erase leaves in the configuration words: bits the kind does not
  // implement read 0. Unknown, an erase sets every bit of the core's word.
  std::optional<std::array<uint16_t, 7>> ErasedConfig;
  // Kept here for chips without a calibration word in ROM; with one (program
  // flag 1) the last ROM word is the calibration word.
  uint16_t Calibration = 0xFFFF;
  uint16_t ChipId = 0x3FFF;
  std::array<uint8_t, 4> DebugVector{0xFF, 0xFF, 0xFF, 0xFF};
  // Flash parts are erased by pcErase and take any word; one-time
  // programmable parts only ever clear bits and ignore pcErase.
  bool Flash = true;
  // A chip of its own size (one kept in a file) stays that size whatever the
  // host selects; otherwise the programming variables size it.
  bool FixedSize = false;
};

// Ways to make the board misbehave.
struct TSimFaults {
  // Sends nothing at all: no greeting, no replies (may be switched at any time).
  bool Silent = false;
  // This ROM address always reads StuckValue; programming it to anything else fails.
  std::optional<int> StuckAddress;
  uint16_t StuckValue = 0;
  // Answers pcBoardType with "X", as firmware that predates the command.
  bool OldFirmware = false;
  // Answers pcBoardType with this type instead of its own.
  std::optional<int> ReportedType;
  // The reply to a command (its leading bytes, e.g. "\x04" or "P\x15")
  // replaced by another, every time.
  std::map<std::string, std::string> Replies;
  // Replies to these commands (leading bytes) come one byte at a time, each
  // in a notification of its own.
  std::set<std::string> Trickle;
  // Commands (leading bytes) the firmware does not know: no reply at all;
  // a following probe "?" is answered "??".
  std::set<std::string> Unsupported;
  // The greeting comes in two notifications, "B" and then the type byte, as
  // USB adapters in low-latency mode deliver it.
  bool SplitGreeting = false;
  // Every other greeting, the first among them, names this board type, as a
  // loose model switch does.
  std::optional<int> AlternateGreeting;
};

class TSimBoard {
 public:
  explicit TSimBoard(int boardType = 1);

  // ---- Set-up, by the test or the port map ----
  int BoardType;
  // DTR level while the board runs; the other level holds it in reset.
  bool RunLevel;
  std::string ProtocolNumber = "P018";
  // Splits every read reply (ROM, EEPROM) into pieces of this many bytes,
  // each delivered on its own; 0 sends a read in one piece.
  size_t ReadPieceSize = 0;
  TSimChip Chip;
  TSimFaults Faults;
  bool ChipPresent = true;

  // ---- Host side ----
  void Receive(const std::string& bytes);
  void SetDtr(bool level);
  // The user puts a chip in the socket or takes it out (answers pcWaitInsert
  // and pcWaitRemove with "Y").
  void InsertChip();
  void RemoveChip();
  // Chips waiting to go into the socket, first first; with none, the chip
  // that came out goes back in.
  std::deque<TSimChip> Tray;
  // Every chip taken out, in order.
  std::vector<TSimChip> Removed;
  // A new chip of the kind last in the socket: blank, with its own factory
  // calibration word where the kind has one.
  TSimChip FreshChip() const;
  bool AwaitingInsert() const { return FAwaitingInsert; }
  bool AwaitingRemove() const { return FAwaitingRemove; }

  // ---- Board side: replies ----
  // Replies come in pieces: the board pauses between pieces (progress bytes
  // of a long erase, blocks of a read), so a line delivers each on its own.
  bool HasOutput() const { return !FOutput.empty(); }
  std::string TakePiece();
  // Everything waiting, joined.
  std::string TakeOutput();

  // ---- Observation ----
  bool InProgrammingMode() const { return FMode != TMode::Prompt; }
  bool InReset() const { return FInReset; }
  bool VoltagesOn() const { return FVoltagesOn; }
  // The programming variables last received.
  const std::array<uint8_t, 11>& ProgrammingVariables() const { return FVars; }
  int RomBlank() const { return FRomBlank; }
  // Every command the board took, in order (its leading bytes).
  std::vector<std::string> Commands;
  // When RecordConversation is set: every byte the board took and sent, in
  // turns of one direction.
  struct TTurn {
    bool FromHost;
    std::string Bytes;
  };
  bool RecordConversation = false;
  std::vector<TTurn> Conversation;
  // Cells written since creation: what a real board spends its time on.
  struct TWritten {
    long long RomWords = 0, EepromBytes = 0, ConfigCommands = 0;
  } Written;

 private:
  enum class TMode { Prompt, Programming, RomData, EepromData };

  void Emit(const std::string& bytes);
  void EmitPiece(const std::string& bytes);
  void EmitRead(const std::string& bytes);
  // Answers one complete command; false when more bytes must come first.
  bool TakePromptCommand();
  bool TakeProgrammingCommand();
  bool TakeRomData();
  bool TakeEepromData();
  void Reply(const std::string& command, const std::string& reply);
  void ApplyProgrammingVariables(const std::array<uint8_t, 11>& before);
  void Record(bool fromHost, const std::string& bytes);
  bool HasCalibrationWord() const { return (FVars[5] & 0x01) != 0; }
  // The sizes the host asked for, which a chip of its own size may not have.
  size_t HostRomSize() const { return FVars[0] * 256 + FVars[1]; }
  size_t HostEepromSize() const { return FVars[2] * 256 + FVars[3]; }
  uint16_t ReadRomWord(size_t address) const;
  // Programs one ROM word; false on a failed write.
  bool WriteRomWord(size_t address, uint16_t value);
  uint16_t CalibrationWord() const;
  void SetCalibrationWord(uint16_t value);
  std::string ConfigReply() const;
  std::string RomBlankReply() const;
  void Erase();
  uint16_t Programmed(uint16_t old, uint16_t value, uint16_t mask) const;

  TMode FMode = TMode::Prompt;
  bool FInReset = false;
  bool FVoltagesOn = false;
  bool FDtr = false;
  bool FAwaitingInsert = false;
  bool FAwaitingRemove = false;
  bool FProbeOwed = false;  // an unsupported command waits: "?" gets "??"
  std::string FIn;
  std::deque<std::string> FOutput;
  bool FJoinNext = false;  // the next Emit continues the last piece
  int FGreetings = 0;      // greetings sent, for AlternateGreeting
  std::array<uint8_t, 11> FVars{};
  int FRomBlank = 0x3FFF;
  // Programming in progress.
  int FCount = 0;
  int FDone = 0;
};
