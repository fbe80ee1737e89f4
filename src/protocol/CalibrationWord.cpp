/*
 * Works out what a chip with a calibration word should hold after programming, weighing the image
 * and settings against the factory values in the configuration block. Insert style 1 favours the
 * chip's own values. Nothing is modified, and OscalWord may be called only once HasOscalWord has
 * said yes.
 */
#include "protocol/CalibrationWord.h"

#include "image/HexDigits.h"
#include "protocol/WireProtocol.h"

bool HasOscalWord(const TChipRecord& chip, const TMemoryImage& image) {
  return chip.FRomSize > 0 && static_cast<int>(image.FRomData.size()) >= chip.FRomSize;
}

int OscalWord(const TChipRecord& chip, const TMemoryImage& image) {
  return image.FRomData[static_cast<size_t>(chip.FRomSize - 1)];
}

int OscalInstruction(int romBlank) { return CoreFamilyOf(romBlank) == TCoreFamily::Bit12 ? 0x0C00 : 0x3400; }

int ChipCalibrationWord(const std::string& configBlock) { return CalibrationBlockWord(configBlock); }

int ProgrammedCalibrationWord(const TChipRecord& chip, const TMemoryImage& image, const TConfigWords& config,
                              const std::string& configBlock) {
  // An image without the last ROM word leaves the factory word alone.
  if (!HasOscalWord(chip, image)) return ChipCalibrationWord(configBlock);
  const int own = ChipCalibrationWord(configBlock) & 0xFF;
  // Only the low bytes are compared: a chip byte of 0x84 against an image word of 0x3FFF gives
  // 0x3484 outside 12-bit cores.
  if (config.FCalInsertStyle == 1 && (OscalWord(chip, image) & 0xFF) != own)
    return own + OscalInstruction(chip.FRomBlank);
  return OscalWord(chip, image);
}

TFuseWords ProgrammedFuseWords(const TChipRecord& chip, const TConfigWords& config, const std::string& configBlock) {
  TFuseWords fuse = config.FFuse;
  // As the calibration check before programming puts them in.
  if (chip.FCalWord && chip.FBandGap && config.FCalInsertStyle == 1)
    fuse[1] = (fuse[1] & 0xFFF) + (ConfigBlockWord(configBlock, 1) & 0x3000);
  return fuse;
}
