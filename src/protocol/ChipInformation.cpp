// Chip information: the handshake alone, whose configuration block tells the
// chip ID and revision, or the calibration values for the OSCAL dialog.
#include "image/HexDigits.h"
#include "protocol/ProtocolEngine.h"
#include "protocol/WireProtocol.h"

void TProtocolEngine::ContinueChipInformation() {
  Send(pcQuit);
  Host.SetWatchdog(false);
  if (FChipInfoRequest) {
    const int word = ChipIdWord(FConfigBlock);
    SetOutcome(TOutcomeKind::Completed);
    FOutcome.Value = MyIntToHex(word, 4);
    Host.MessageDlg("[" + FOptions.ChipName + "]   Version " + std::to_string(word & 0x1F) +
                        "\r\rChip ID = " + MyIntToHex(DeviceId(word), 4),
                    mtInformation, mbOK);
  } else {
    SetOutcome(TOutcomeKind::Completed);
    const int word1 = ConfigBlockWord(FConfigBlock, 1);
    Host.ShowCalibrationValues(MyIntToHex(CalibrationBlockWord(FConfigBlock) & 0xFF, 2),
                               std::string(1, (word1 & 0x2000) ? '1' : '0') + ((word1 & 0x1000) ? '1' : '0'));
  }
  Host.SetWatchdog(true);
  FStep = TStep::EndQuit;
}
