// Not drawn yet: the dialog closes at once as cancelled.
#include "app/TEditCodeFm.h"
#include "ui/Dialogs.h"

TModalResult ShowCodeEditDialog(QWidget*, TProjFm&, TEditCodeFm&) { return mrCancel; }
