// Choosing the board model, its reset polarity, and resetting the board by hand.
#include "app/TProjFm.h"
#include "base/BoardModels.h"

void TProjFm::SetProgramVersion(int type, bool apply) {
  // Asked first, while Save still has the chip to save for. Cancel, or a save
  // that did not happen, keeps the board model, the chip and the data.
  if (apply && !FileSaveQuery(true)) return;
  Engine.SetBoardType(type);
  for (int i = 0; i < kBoardModelCount; ++i) Ctl.ModelItems[i].Checked = i == type;
  const TBoardModel& model = BoardModel(type);
  Engine.SetResetPolarity(model.PolaritySelectable && Ctl.Positive1.Checked);
  Ctl.ResetPolarity1.Enabled = model.PolaritySelectable;
  FCaptionBase = model.CaptionBase;
  FlyForm.Caption = FCaptionBase;
  Ctl.ChipSelect.ItemIndex = -1;
  FCaptionBase += " Re.1.30 ";
  SetCaption();
  if (!apply) return;
  // The chip list depends on the board: load it again and start afresh.
  CheckAndLoadChipData();
  ResetCodeMemory(false, true);
  SetCaption();
  DrawTheSocket();
  Engine.ResetProgrammer();
}

void TProjFm::ProgrammerModelClick(int type) {
  if (type < 0 || type >= kBoardModelCount || Ctl.ModelItems[type].Checked) return;
  FBoardMatches = 0;
  if (CheckButtonsAllow(false)) SetProgramVersion(type, true);
}

// A board whose greetings alternate between types would otherwise keep the
// program switching, and resetting, for as long as it does so.
void TProjFm::MatchBoardModel(int type) {
  constexpr int kMostMatches = 3;
  if (type < 0 || type >= kBoardModelCount || Ctl.ModelItems[type].Checked) return;
  if (++FBoardMatches > kMostMatches) {
    Ctl.StatusLabel.Caption = "Board type keeps changing";
    View.MessageDlg("The board greeted as another board type " + std::to_string(kMostMatches) +
                        " times in a row; matching has stopped.\r\rCheck the board and its connection, then choose "
                        "its model in the Programmer menu or reset the programmer.",
                    mtError, mbOK);
    return;
  }
  if (CheckButtonsAllow(false)) SetProgramVersion(type, true);
}

void TProjFm::Positive1Click() {
  Ctl.Positive1.Checked = !Ctl.Positive1.Checked;
  Ctl.Negative1.Checked = !Ctl.Positive1.Checked;
  Engine.SetResetPolarity(Ctl.Positive1.Checked);
  Reset1Click();
}

void TProjFm::Negative1Click() {
  Ctl.Negative1.Checked = !Ctl.Negative1.Checked;
  Ctl.Positive1.Checked = !Ctl.Negative1.Checked;
  Engine.SetResetPolarity(Ctl.Positive1.Checked);
  Reset1Click();
}

void TProjFm::Reset1Click() {
  FBoardMatches = 0;
  if (CheckButtonsAllow(false)) Engine.ResetProgrammer();
}
