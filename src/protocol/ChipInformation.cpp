// Chip information: the handshake alone, whose configuration block tells the
// chip ID and revision, or the calibration values for the OSCAL dialog.
#include "app/TProjFm.h"
#include "image/HexDigits.h"
#include "protocol/WireProtocol.h"

namespace {

// Core type code of the 12-bit chips that carry no chip ID.
constexpr int kCoreTypeWithoutChipId = 4;

}  // namespace

void TProjFm::ReadChipID1Click() {
  if (!CheckButtonsAllow(true)) return;
  if (Chip.FChipId == 0xFFFF || Chip.FCoreType == kCoreTypeWithoutChipId) {
    View.MessageDlg("Chip ID is not supported for this device.", mtInformation, mbOK);
    return;
  }
  FChipInfoRequest = true;
  InitialiseProgrammerVariables(-1);
}

void TProjFm::ContinueChipInformation() {
  Send(pcQuit);
  Timer1.SetEnabled(false);
  if (FChipInfoRequest) {
    const int word = ChipIdWord(FConfigBlock);
    View.MessageDlg("[" + Ctl.ChipSelect.Text() + "]   Version " + std::to_string(word & 0x1F) +
                        "\r\rChip ID = " + MyIntToHex(DeviceId(word), 4),
                    mtInformation, mbOK);
  } else {
    const int word1 = ConfigBlockWord(FConfigBlock, 1);
    OscCalFm.OscEdit.Text = MyIntToHex(CalibrationBlockWord(FConfigBlock) & 0xFF, 2);
    OscCalFm.BGedit.Text = std::string(1, (word1 & 0x2000) ? '1' : '0') + ((word1 & 0x1000) ? '1' : '0');
  }
  Timer1.SetEnabled(true);
  FStep = 501;
}
