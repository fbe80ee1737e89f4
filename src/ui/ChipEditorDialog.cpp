// Not drawn yet: the dialog closes at once as cancelled.
#include "chipdb/TEditFm.h"
#include "ui/Dialogs.h"

TModalResult ShowChipEditorDialog(QWidget*, TProjFm&, TEditFm&) { return mrCancel; }
