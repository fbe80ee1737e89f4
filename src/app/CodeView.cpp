// The memory view's state: its lines, scroll range and wheel handling. The
// front end paints BuildCodePicture(FCodeLines, scroll position).
#include <algorithm>

#include "app/TProjFm.h"
#include "image/CodeLines.h"

void TProjFm::CreateCodeData() {
  FCodeLines.clear();  // the view turns white
  Ctl.StatusLabel.Caption = "Sorting data...";
  View.Repaint();
  FCodeLines =
      BuildCodeLines(Image.FRomData, Image.FEepromData, Chip.Family() == TCoreFamily::Bit12 || Chip.FCoreType == 12,
                     Chip.Family() == TCoreFamily::Bit16);
  Ctl.CodeScroll.Position = 0;
  Ctl.CodeScroll.Max = std::max(static_cast<int>(FCodeLines.size()) - kCodeViewRows, 0);
  Ctl.StatusLabel.Caption = "Ready";
  // Every load, merge, read and edit of the image comes through here.
  ShowChecksum();
}

void TProjFm::DisplayCodeLines() {
  if (FCodeLines.empty()) return;
  View.Repaint();
}

void TProjFm::CodeScrollChange() { DisplayCodeLines(); }
void TProjFm::CodeScrollEnter() { FScrollFocus = true; }
void TProjFm::CodeScrollExit() { FScrollFocus = false; }

// The front end passes the wheel only while the pointer is over the view or
// its scroll bar, as a desktop does, so the keyboard focus plays no part.
void TProjFm::FormMouseWheel(int WheelDelta) {
  // One line per wheel event, whatever the delta.
  int position = std::clamp(Ctl.CodeScroll.Position + (WheelDelta < 0 ? 1 : -1), Ctl.CodeScroll.Min,
                            std::max(Ctl.CodeScroll.Max, Ctl.CodeScroll.Min));
  if (position == Ctl.CodeScroll.Position) return;
  Ctl.CodeScroll.Position = position;
  CodeScrollChange();
}

// A double click on the view is the "Edit HEX Code" command, which an
// operation's locked menus withhold: the image is being used.
void TProjFm::CodeImageDblClick() {
  if (OperationRunning()) return;
  EditHEXCode1Click();
}
