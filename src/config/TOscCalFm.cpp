#include "config/TOscCalFm.h"

void TOscCalFm::FormActivate() {
  FOscOnShow = OscEdit.Text;
  FBandGapOnShow = BGedit.Text;
}

void TOscCalFm::OscEditKeyPress(char& Key) {
  if (Key >= 'a' && Key <= 'f') Key = static_cast<char>(Key - 'a' + 'A');
  const bool accepted = Key == '\b' || Key == '\r' || (Key >= '0' && Key <= '9') || (Key >= 'A' && Key <= 'F');
  if (!accepted) Key = 0;
}

void TOscCalFm::BGeditKeyPress(char& Key) {
  if (Key != '\b' && Key != '\r' && Key != '0' && Key != '1') Key = 0;
}

void TOscCalFm::OKbuttClick(TView& view) {
  ModalResult = mrNone;
  if (OscEdit.Text.size() != 2) {
    view.MessageDlg("Invalid OSCAL value", mtError, mbOK);
    return;
  }
  if (BGedit.Text.size() != 2) {
    view.MessageDlg("Invalid BandGap value", mtError, mbOK);
    return;
  }
  if (OscEdit.Text == FOscOnShow && BGedit.Text == FBandGapOnShow) {
    ModalResult = mrOk;
    return;
  }
  ModalResult = view.MessageDlg("You are about to insert the calibration data into the HEX file.\r\rContinue?",
                                mtConfirmation, mbYesNo) == mrYes
                    ? mrOk
                    : mrCancel;
}
