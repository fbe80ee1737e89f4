// The Production dialog of the Options menu: serial numbers and the log for
// automatic programming. OK checks the fields before the dialog closes.
#pragma once

#include "app/ProductionSettings.h"
#include "base/TForm.h"

struct TCheckBox {
  std::string Caption;
  bool Checked = false;
};

class TProductionFm : public TForm {
 public:
  TProductionFm() { Caption = "Production"; }
  TCheckBox SerialCheck{"Serial number in each chip"};
  TEdit SeriesEdit, AddressEdit, WidthEdit;
  TComboBox FormCombo{{"retlw", "word", "eeprom"}, 0};
  TCheckBox OverwriteCheck{"May overwrite data of the file"};
  TCheckBox BurnFailedCheck{"A failed chip uses up its number"};
  TCheckBox LogCheck{"Log every chip"};
  TEdit LogEdit;
  TEdit DbEdit, DbSeriesEdit, StationEdit;
  TButton OKButt{"OK"}, CancelButt{"Cancel"};
  // Why OK was refused, shown in the dialog; empty when it was not.
  std::string Error;
  // What OK accepted.
  TProductionSettings Settings;

  void Show(const TProductionSettings& settings);
  // Closes the dialog with the fields as Settings, or keeps it open with the
  // reason they cannot be.
  void OKButtClick();
};
