// "OSCAL": shows and sets the calibration byte of the OSCAL word and the two
// bandgap bits, and reads them from the chip.
#pragma once

#include <string>

#include "base/TForm.h"
#include "base/TView.h"

class TOscCalFm : public TForm {
 public:
  TOscCalFm() { Caption = "OSCAL"; }

  // Disabled with everything on it while a Read runs.
  bool Panel1Enabled = true;
  TLabel Label1{"OSCAL Value"};
  TLabel RetlwLab{"0C"};  // high byte of the OSCAL word
  TEdit OscEdit{"FF", 2};
  TLabel BandGapLabel{"Bandgap"};
  TEdit BGedit{"11", 2};  // bit 13, then bit 12
  TButton OKbutt{"OK"}, CanButt{"Cancel"}, ReadButt{"&Read", "Read chip"}, BitBtn1{"&Help"};
  static constexpr int HelpContext = 6;

  std::string FOscOnShow;
  std::string FBandGapOnShow;

  void FormActivate();
  // Key filters: a swallowed key becomes 0; OSCAL digits come out upper case.
  void OscEditKeyPress(char& Key);
  void BGeditKeyPress(char& Key);
  // Sets ModalResult: mrNone keeps the dialog open.
  void OKbuttClick(TView& view);
};
