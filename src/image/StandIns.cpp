// Stand-ins until the memory image, HEX files and memory view land.
#include "app/TProjFm.h"

void TProjFm::CreateCodeData() {}
void TProjFm::DisplayCodeLines() {}
void TProjFm::CodeScrollChange() { DisplayCodeLines(); }
void TProjFm::CodeScrollEnter() { FScrollFocus = true; }
void TProjFm::CodeScrollExit() { FScrollFocus = false; }
void TProjFm::FormMouseWheel(int) {}
void TProjFm::CodeImageDblClick() {}
void TProjFm::ResetCodeMemory(bool, bool forgetFiles) {
  if (forgetFiles) FHexFiles.clear();
  FCodeLines.clear();
  FRomData.clear();
  FEepromData.clear();
  FDataChanged = false;
}
bool TProjFm::FileSaveQuery(bool) { return true; }
void TProjFm::LoadButtClick() {}
void TProjFm::Merge1Click() {}
void TProjFm::SaveButtClick() {}
void TProjFm::LoadMultipleHexFiles() {}
void TProjFm::SetTheCurrentDirectory() {}
