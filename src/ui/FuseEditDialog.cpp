// Not drawn yet: the dialog closes at once as cancelled.
#include "config/TFuseEditFM.h"
#include "ui/Dialogs.h"

TModalResult ShowFuseEditDialog(QWidget*, TProjFm&, TFuseEditFM&) { return mrCancel; }
