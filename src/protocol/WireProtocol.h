// The bytes exchanged with the programmer board: every command the host sends,
// built from explicit inputs, and the few values taken apart from replies.
// Nothing here touches a port; the step machine sends what these build.
//
// The line has no framing: a reply is known only by its content and length.
// Counts, ROM words and calibration words go high byte first; configuration
// words go low byte first, and the configuration block arrives low byte first.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "chipdb/ChipRecord.h"
#include "image/ChipGeometry.h"

// ---- At the board's command prompt: "P" and a command number ----
inline constexpr std::string_view pcInitialise{"P\x03", 2};
inline constexpr std::string_view pcWaitInsert{"P\x12", 2};
inline constexpr std::string_view pcWaitRemove{"P\x13", 2};
inline constexpr std::string_view pcProtocol{"P\x15", 2};
inline constexpr std::string_view pcProbe{"?", 1};

// ---- In programming mode: one byte, some with arguments ----
inline constexpr char pcQuit = 0x01;
inline constexpr char pcEcho = 0x02;
inline constexpr char pcVoltagesOn = 0x04;
inline constexpr char pcVoltagesOff = 0x05;
inline constexpr char pcCycleVoltages = 0x06;
inline constexpr char pcProgramRom = 0x07;
inline constexpr char pcProgramEeprom = 0x08;
inline constexpr char pcProgramConfig = 0x09;
inline constexpr char pcWriteCalibration = 0x0A;
inline constexpr char pcReadRom = 0x0B;
inline constexpr char pcReadEeprom = 0x0C;
inline constexpr char pcReadConfig = 0x0D;
inline constexpr char pcErase = 0x0E;
inline constexpr char pcRomBlank = 0x0F;
inline constexpr char pcEepromBlank = 0x10;
inline constexpr char pcProgramFuses = 0x11;
inline constexpr char pcBoardType = 0x14;
inline constexpr char pcWriteDebug = 0x16;
inline constexpr char pcReadDebug = 0x17;
inline constexpr char pcWriteCalibration2 = 0x18;
// Sent only after a board answered pcBoardType with "X"; the board echoes it.
inline constexpr char pcOldFirmwareAck = 'P';

// The firmware protocol this program speaks.
inline constexpr std::string_view kProtocolNumber = "P018";

// Lengths of fixed replies and argument blocks.
inline constexpr size_t kConfigBlockSize = 26;  // without the leading "C"
inline constexpr size_t kConfigReplySize = 27;  // "C" and the block
inline constexpr size_t kReadBlockSize = 16;    // reads arrive in whole blocks
// The most received bytes kept at once: twice the largest reply a board sends
// in one go (the ROM read of a 32K-word chip).
inline constexpr size_t kRxBufferLimit = 128 * 1024;
inline constexpr size_t kConfigArgumentSize = 24;
inline constexpr int kProgramRomBlockWords = 16;
// pcProgramRom's count is a whole number of these.
inline constexpr int kRomProgramUnit = 32;

// Two bytes of a 16-bit value.
std::string HighFirst(int value);
std::string LowFirst(int value);

// In ICSP mode the target's power comes from its own board, so the two
// sequences that switch a second Vpp level are sent as their first-level form.
int PowerSequenceSent(int powerSequence, bool icspMode);

// pcInitialise and the 11 programming variables of the chip record (13 bytes).
// romWords, when given, is the ROM size sent instead of the chip's: the board
// reads back as many words as it was told here.
std::string InitialiseCommand(const TChipRecord& chip, bool icspMode, int romWords = -1);

// pcProgramRom / pcProgramEeprom with their counts.
std::string ProgramRomCommand(int wordCount);
std::string ProgramEepromCommand(int byteCount);

// fuse[1..7] are configuration words 1 to 7 (index 0 unused).
using TFuseWords = std::array<int32_t, 8>;

// The eight ID bytes, one hexadecimal digit each, from the ID text.
std::array<uint8_t, 8> IdDigits(const std::string& idText);
// pcProgramConfig: "00", the eight ID digits, words 1 to 7 low byte first.
std::string ProgramConfigCommand(const std::string& idText, const TFuseWords& fuse);
// pcProgramFuses: ten zero bytes, words 1 to 7 low byte first.
std::string ProgramFusesCommand(const TFuseWords& fuse);

// Erased configuration word 1 with the chip's own bandgap bits (12 and 13).
int RestoredConfigWord1(int fuseBlank1, int blockWord1);
// pcWriteCalibration: the calibration word, then configuration word 1.
std::string WriteCalibrationCommand(int calibrationWord, int configWord1);
// pcWriteCalibration2: the calibration word, then the block's word 2.
std::string WriteCalibration2Command(int calibrationWord, int configWord2);

// pcRomBlank with the high byte of the erased program word.
std::string RomBlankCommand(int romBlank);
// pcWriteDebug and the three vector bytes.
std::string WriteDebugCommand(const std::array<uint8_t, 3>& vector);

// 16-bit cores have no separate voltage commands at these points; an echo of
// the expected reply stands in for them.
std::string OnOrEcho(int romBlank);
std::string CycleOrEcho(int romBlank);
std::string OffOrEcho(int romBlank);

// ---- Replies ----
// A ROM word from two bytes, high byte first.
int RomWord(uint8_t high, uint8_t low);
// Configuration block word n (1..7) at positions 9+2n and 10+2n, low byte first.
int ConfigBlockWord(std::string_view block, int n);
// The chip ID word (positions 1-2) and the calibration word (positions 25-26).
int ChipIdWord(std::string_view block);
int CalibrationBlockWord(std::string_view block);
// ID location i (1..8) at position i+2, its value in the low 4 bits.
int IdLocation(std::string_view block, int i);
// The device ID part of a chip ID word, compared with the chip record.
inline int DeviceId(int chipIdWord) { return chipIdWord & 0x3FE0; }
