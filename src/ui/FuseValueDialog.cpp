// Not drawn yet: the dialog closes at once as cancelled.
#include "config/TFuseValFm.h"
#include "ui/Dialogs.h"

TModalResult ShowFuseValueDialog(QWidget*, TProjFm&, TFuseValFm&) { return mrCancel; }
