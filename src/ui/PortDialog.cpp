// Not drawn yet: the dialog closes at once as cancelled.
#include "serial/TPortFm.h"
#include "ui/Dialogs.h"

TModalResult ShowPortDialog(QWidget*, TProjFm&, TPortFm&) { return mrCancel; }
