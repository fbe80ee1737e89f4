#include "ui/WheelGuard.h"

#include <QComboBox>
#include <QEvent>

namespace {

class WheelGuard : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    return event->type() == QEvent::Wheel || QObject::eventFilter(watched, event);
  }
};

}  // namespace

void IgnoreWheel(QComboBox* list) {
  // Nor does the wheel give it the focus.
  list->setFocusPolicy(Qt::StrongFocus);
  list->installEventFilter(new WheelGuard(list));
}
