// The Qt drawings of the core dialogs. Each shows its dialog modally, lets the
// core dialog's handlers decide, and returns the modal result.
#pragma once

#include "base/VclTypes.h"

class QWidget;
class TProjFm;
class TPortFm;
class TEraseFm;
class TFuseEditFM;
class TOscCalFm;
class TEditFm;
class TEditCodeFm;
class TFuseValFm;
class TDebugFm;
class TProductionFm;

TModalResult ShowPortDialog(QWidget* parent, TProjFm& fm, TPortFm& form);
TModalResult ShowEraseDialog(QWidget* parent, TProjFm& fm, TEraseFm& form);
TModalResult ShowFuseEditDialog(QWidget* parent, TProjFm& fm, TFuseEditFM& form);
TModalResult ShowOscCalDialog(QWidget* parent, TProjFm& fm, TOscCalFm& form);
TModalResult ShowChipEditorDialog(QWidget* parent, TProjFm& fm, TEditFm& form);
TModalResult ShowCodeEditDialog(QWidget* parent, TProjFm& fm, TEditCodeFm& form);
TModalResult ShowFuseValueDialog(QWidget* parent, TProjFm& fm, TFuseValFm& form);
TModalResult ShowDebugDialog(QWidget* parent, TProjFm& fm, TDebugFm& form);
TModalResult ShowProductionDialog(QWidget* parent, TProductionFm& form);
