// The chip list on arbitrary text: the check every load runs, then, for a
// list it accepts, the board filter and the selection of every chip offered,
// as the user would pick them. Nothing may crash or read outside the list.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "FakeView.h"
#include "FuzzInput.h"
#include "ManualPlatform.h"
#include "TempDir.h"
#include "app/TProjFm.h"

namespace {

struct TController {
  TempDir Dir;
  FakeView View;
  ManualPlatform Platform;
  TProjFm Fm{View, Platform, Dir.Path, {}};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TController* controller = new TController;
  TProjFm& fm = controller->Fm;
  fm.FChipInfo = FuzzLines(data, size);
  const size_t lines = fm.FChipInfo.size();
  const int bad = fm.SyntaxCheckChipList();
  FUZZ_CHECK(fm.FChipInfo.size() == lines);
  FUZZ_CHECK(bad >= -1 && bad <= static_cast<int>(lines));
  if (bad != -1) return 0;
  for (int board = 0; board < 6; board += 5) {
    fm.FChipInfo = FuzzLines(data, size);
    fm.SyntaxCheckChipList();
    fm.Engine.SetBoardType(board);
    fm.DeleteUnwantedChipData();
    const int offered = fm.ExtractChipNames();
    for (int i = 0; i < offered; ++i) {
      fm.Ctl.ChipSelect.ItemIndex = i;
      fm.ChipSelectChange();
      FUZZ_CHECK(fm.Image.FRomData.empty() || fm.Image.FRomData.size() == static_cast<size_t>(fm.Chip.FRomSize));
    }
    controller->View.Messages.clear();
  }
  return 0;
}
