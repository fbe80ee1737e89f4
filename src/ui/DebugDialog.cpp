// Not drawn yet: the dialog closes at once as cancelled.
#include "protocol/TDebugFm.h"
#include "ui/Dialogs.h"

TModalResult ShowDebugDialog(QWidget*, TProjFm&, TDebugFm&) { return mrCancel; }
