// An IDE whose build failed must not get the previous run's firmware
// programmed: a command-line run programs the file and chip it names or
// nothing, and says which of them it could not have.
#include "app/CommandLineRun.h"

#include "app/TProjFm.h"

bool CommandLineAsksToProgram(const TStringList& args) { return args.size() >= 4 && args[3] == "/Q"; }

bool TProjFm::RefuseCommandLineRun(bool fileFound, bool chipFound, bool loaded) {
  if (!fileFound)
    View.MessageDlg("Cannot program: the HEX file [ " + FArgs[0] + " ] was not found", mtError, mbOK);
  else if (!chipFound)
    View.MessageDlg("Cannot program: the chip list has no processor [ " + FArgs[1] + " ]", mtError, mbOK);
  else if (loaded)
    return false;
  // A file that did not load has shown its own message.
  FQuitWhenDone = false;
  Close();
  return true;
}
