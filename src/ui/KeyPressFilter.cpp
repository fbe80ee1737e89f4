/*
 * Puts an event filter in front of a line edit's own key handling. The filter turns a key press
 * into one character, lets the caller's function judge it, and then passes the event on, swallows
 * it or types a substitute. Pasted text is no key press and does not come through here.
 */
#include "ui/KeyPressFilter.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace {

class TKeyPressFilter : public QObject {
 public:
  TKeyPressFilter(QLineEdit* edit, std::function<void(char&)> keyPress, unsigned rules, std::function<void()> replaced)
      : QObject(edit), FEdit(edit), FKeyPress(std::move(keyPress)), FRules(rules), FReplaced(std::move(replaced)) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != FEdit || event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    if (key->key() == Qt::Key_Delete || ((FRules & kPassEscape) && key->key() == Qt::Key_Escape)) return false;
    const QString text = key->text();
    if (text.isEmpty()) return false;
    const bool ascii = text.size() == 1 && text[0].unicode() < 128;
    if (!ascii && !(FRules & kOtherTextAsQuestionMark)) return true;
    const char typed = ascii ? static_cast<char>(text[0].unicode()) : '?';
    char kept = typed;
    FKeyPress(kept);
    if (kept == 0) return true;
    // Unchanged: the edit handles the original event itself.
    if (kept == typed) return false;
    // insert replaces any selection, as typing would, and raises no key event, so the filter is
    // not entered again.
    FEdit->insert(QString(QChar(kept)));
    if (FReplaced) FReplaced();
    return true;
  }

 private:
  QLineEdit* FEdit;
  std::function<void(char&)> FKeyPress;
  unsigned FRules;
  std::function<void()> FReplaced;
};

}  // namespace

void FilterKeyPress(QLineEdit* edit, std::function<void(char& key)> keyPress, unsigned rules,
                    std::function<void()> replaced) {
  // The edit is the filter's parent and deletes it.
  edit->installEventFilter(new TKeyPressFilter(edit, std::move(keyPress), rules, std::move(replaced)));
}
