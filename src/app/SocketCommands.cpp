// The socket picture for the selected chip and board.
#include "app/TProjFm.h"
#include "chipdb/SocketChoice.h"

void TProjFm::DrawBlankSocket() { PasteThePicture(kBlankSocketPicture); }

void TProjFm::DrawTheSocket() {
  // With no chip selected, the chip's socket image is not consulted.
  if (Ctl.ChipSelect.ItemIndex == -1) {
    DrawBlankSocket();
    return;
  }
  // Cleared first because an empty name pastes nothing below; otherwise the previous picture would
  // stay.
  Ctl.SocketPicture.clear();  // black
  const std::string name = SocketPictureName(Ctl.ICSPMode1.Checked, Chip.FSocketImage, Engine.BoardType());
  if (!name.empty()) PasteThePicture(name);
}

void TProjFm::PasteThePicture(const std::string& name) { Ctl.SocketPicture = name; }
