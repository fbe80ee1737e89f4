/*
 * Moves the production settings between a settings record and the dialog's fields. Show fills the
 * fields from a record and clears the last refusal. OKButtClick goes the other way: it builds a
 * fresh record and checks it field by field. The first problem found goes into Error and ends the
 * handler, so Settings and ModalResult change only after every check has passed.
 */
#include "app/TProductionFm.h"

#include <cctype>

#include "base/FileUtils.h"
#include "linedb/PgConnection.h"

void TProductionFm::Show(const TProductionSettings& s) {
  SerialCheck.Checked = s.Serial;
  SeriesEdit.Text = s.Series;
  AddressEdit.Text = s.Address;
  FormCombo.ItemIndex = static_cast<int>(s.Form);
  WidthEdit.Text = s.Width > 0 ? std::to_string(s.Width) : std::string();
  OverwriteCheck.Checked = s.Overwrite;
  BurnFailedCheck.Checked = s.BurnFailed;
  LogCheck.Checked = s.Log;
  LogEdit.Text = s.LogFile;
  DbEdit.Text = s.DbUrl;
  DbSeriesEdit.Text = s.DbSeries;
  StationEdit.Text = s.Station;
  Error.clear();
}

void TProductionFm::OKButtClick() {
  TProductionSettings s;
  s.Serial = SerialCheck.Checked;
  s.Series = SeriesEdit.Text;
  s.Address = AddressEdit.Text;
  s.Form = static_cast<TSerialForm>(FormCombo.ItemIndex < 0 ? 0 : FormCombo.ItemIndex);
  s.Overwrite = OverwriteCheck.Checked;
  s.BurnFailed = BurnFailedCheck.Checked;
  s.Log = LogCheck.Checked;
  s.LogFile = LogEdit.Text;
  s.DbUrl = DbEdit.Text;
  s.DbSeries = DbSeriesEdit.Text;
  s.Station = StationEdit.Text;

  Error.clear();
  // Show leaves the field empty for a width of 0, so an empty field is accepted here and s.Width
  // keeps its initial value.
  if (!WidthEdit.Text.empty() && (!TryStrToInt(WidthEdit.Text, s.Width) || s.Width < 1 || s.Width > 8)) {
    Error = "The width must be 1 to 8 bytes, or empty for what the start needs";
    return;
  }
  // The parsed series and address serve only as checks; the settings keep the text as typed,
  // unchecked when serial numbers are off.
  TSerialSeries series;
  if (s.Serial && !ParseSerialSeries(s.Series, series, Error)) return;
  uint64_t address = 0;
  if (s.Serial && (!ParseNumber(s.Address, address) || address > 0xFFFF)) {
    Error = "Invalid serial number address \"" + s.Address + "\": give a number, in decimal or as 0x hex";
    return;
  }
  if (s.Log && s.LogFile.empty()) {
    Error = "Give the file to log to";
    return;
  }
  // The file is not the place for a password: ~/.pgpass is.
  if (!s.DbUrl.empty() && !(Error = DbUrlProblem(s.DbUrl)).empty()) {
    // Error is not empty here, so its first character exists.
    Error[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(Error[0])));
    return;
  }
  if (s.Serial && !s.DbUrl.empty() && s.DbSeries.empty()) {
    Error = "Give the name of the series the database keeps the numbers under";
    return;
  }
  Settings = s;
  ModalResult = mrOk;
}
