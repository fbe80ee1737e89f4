#include "protocol/WireProtocol.h"

#include "image/HexDigits.h"

namespace {

char Byte(int value) { return static_cast<char>(value & 0xFF); }

uint8_t At(std::string_view bytes, size_t position) {
  return position < bytes.size() ? static_cast<uint8_t>(bytes[position]) : 0;
}

std::string ConfigWordsLowFirst(const TFuseWords& fuse) {
  std::string bytes;
  for (int i = 1; i <= 7; ++i) bytes += LowFirst(fuse[i]);
  return bytes;
}

}  // namespace

std::string HighFirst(int value) { return {Byte(value >> 8), Byte(value)}; }
std::string LowFirst(int value) { return {Byte(value), Byte(value >> 8)}; }

int PowerSequenceSent(int powerSequence, bool icspMode) {
  if (icspMode && powerSequence == 2) return 1;
  if (icspMode && powerSequence == 4) return 3;
  return powerSequence;
}

std::string InitialiseCommand(const TChipRecord& chip, bool icspMode, int romWords) {
  std::string bytes(pcInitialise);
  bytes += HighFirst(romWords < 0 ? chip.FRomSize : romWords);
  bytes += HighFirst(chip.FEepromSize);
  bytes += Byte(chip.FCoreType);
  bytes += Byte(chip.FProgramFlags);
  bytes += Byte(chip.FProgramDelay);
  bytes += Byte(PowerSequenceSent(chip.FPowerSequence, icspMode));
  bytes += Byte(chip.FEraseMode);
  bytes += Byte(chip.FProgramTries);
  bytes += Byte(chip.FOverProgram);
  return bytes;
}

std::string ProgramRomCommand(int wordCount) { return pcProgramRom + HighFirst(wordCount); }
std::string ProgramEepromCommand(int byteCount) { return pcProgramEeprom + HighFirst(byteCount); }

std::array<uint8_t, 8> IdDigits(const std::string& idText) {
  // A 4-digit ID fills the last four locations with F. Any other short text
  // is padded the same way, so the board always gets its 24 bytes.
  std::string text = idText.substr(0, 8);
  text.resize(8, 'F');
  std::array<uint8_t, 8> digits{};
  for (size_t i = 0; i < digits.size(); ++i)
    digits[i] = static_cast<uint8_t>(HexToDec(text[i]) & 0xFF);  // not a digit: 0xFF
  return digits;
}

std::string ProgramConfigCommand(const std::string& idText, const TFuseWords& fuse) {
  std::string bytes{pcProgramConfig, '0', '0'};
  for (uint8_t digit : IdDigits(idText)) bytes += static_cast<char>(digit);
  return bytes + ConfigWordsLowFirst(fuse);
}

std::string ProgramFusesCommand(const TFuseWords& fuse) {
  return pcProgramFuses + std::string(10, '\0') + ConfigWordsLowFirst(fuse);
}

int RestoredConfigWord1(int fuseBlank1, int blockWord1) { return (fuseBlank1 & 0x0FFF) | (blockWord1 & 0x3000); }

std::string WriteCalibrationCommand(int calibrationWord, int configWord1) {
  return pcWriteCalibration + HighFirst(calibrationWord) + HighFirst(configWord1);
}

std::string WriteCalibration2Command(int calibrationWord, int configWord2) {
  return pcWriteCalibration2 + HighFirst(calibrationWord) + HighFirst(configWord2);
}

std::string RomBlankCommand(int romBlank) { return {pcRomBlank, Byte(romBlank >> 8)}; }

std::string WriteDebugCommand(const std::array<uint8_t, 3>& vector) {
  return {pcWriteDebug, static_cast<char>(vector[0]), static_cast<char>(vector[1]), static_cast<char>(vector[2])};
}

std::string OnOrEcho(int romBlank) {
  return CoreFamilyOf(romBlank) == TCoreFamily::Bit16 ? std::string{pcEcho, 'V'} : std::string(1, pcVoltagesOn);
}
std::string CycleOrEcho(int romBlank) {
  return CoreFamilyOf(romBlank) == TCoreFamily::Bit16 ? std::string{pcEcho, 'V'} : std::string(1, pcCycleVoltages);
}
std::string OffOrEcho(int romBlank) {
  return CoreFamilyOf(romBlank) == TCoreFamily::Bit16 ? std::string{pcEcho, 'v'} : std::string(1, pcVoltagesOff);
}

int RomWord(uint8_t high, uint8_t low) { return high * 256 + low; }

int ConfigBlockWord(std::string_view block, int n) {
  const size_t low = static_cast<size_t>(8 + 2 * n);
  return At(block, low) + 256 * At(block, low + 1);
}

int ChipIdWord(std::string_view block) { return At(block, 0) + 256 * At(block, 1); }
int CalibrationBlockWord(std::string_view block) { return At(block, 24) + 256 * At(block, 25); }
int IdLocation(std::string_view block, int i) { return At(block, static_cast<size_t>(i + 1)) & 0x0F; }
