// Not drawn yet: the dialog closes at once as cancelled.
#include "config/TOscCalFm.h"
#include "ui/Dialogs.h"

TModalResult ShowOscCalDialog(QWidget*, TProjFm&, TOscCalFm&) { return mrCancel; }
