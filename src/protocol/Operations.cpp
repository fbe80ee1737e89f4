// The operations as the window starts them: each chooses its entry step and
// what follows its blank check, so no caller sets a step of its own.
#include "protocol/ProtocolEngine.h"

void TProtocolEngine::StartRead(const TOperationOptions& options) {
  InitialiseProgrammerVariables(options, TStep::ReadRom);
}

void TProtocolEngine::StartVerify(const TOperationOptions& options) {
  InitialiseProgrammerVariables(options, TStep::VerifyRom);
}

void TProtocolEngine::StartBlankCheck(const TOperationOptions& options) {
  FNextStep = TStep::Idle;
  // A flash chip without ROM has only its EEPROM to check.
  InitialiseProgrammerVariables(options, Chip.FFlashChip && Chip.FRomSize == 0 ? TStep::BlankEeprom : TStep::BlankRom);
}

void TProtocolEngine::StartErase(const TOperationOptions& options) {
  FNextStep = TStep::Idle;
  InitialiseProgrammerVariables(options, TStep::Erase);
}

void TProtocolEngine::StartProgram(const TOperationOptions& options) {
  SetProgrammingDataSize();
  InitialiseProgrammerVariables(options, TStep::BlankRom);
  FNextStep = Chip.FRomSize != 0 && FRomProgramSize != 0 ? TStep::ProgramRom : TStep::ProgramEeprom;
}

void TProtocolEngine::StartChipInformation(const TOperationOptions& options) {
  FChipInfoRequest = true;
  InitialiseProgrammerVariables(options, TStep::ChipInformation);
}

void TProtocolEngine::StartCalibrationRead(const TOperationOptions& options) {
  FChipInfoRequest = false;
  InitialiseProgrammerVariables(options, TStep::ChipInformation);
}

void TProtocolEngine::StartDebugVector(const TOperationOptions& options, bool write) {
  InitialiseProgrammerVariables(options, write ? TStep::WriteDebugVector : TStep::ReadDebugVector);
}
