// Not drawn yet: the dialog closes at once as cancelled.
#include "protocol/TEraseFm.h"
#include "ui/Dialogs.h"

TModalResult ShowEraseDialog(QWidget*, TProjFm&, TEraseFm&) { return mrCancel; }
