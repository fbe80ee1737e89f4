#include "app/HelpSections.h"

std::string HelpSectionOfContext(int helpContext) {
  switch (helpContext) {
    case 1:
      return HelpSection::CodeEditor;
    case 3:
      return HelpSection::Erase;
    case 4:
      return HelpSection::DebugVector;
    case 6:
      return HelpSection::Calibration;
    default:
      return HelpSection::Contents;
  }
}
