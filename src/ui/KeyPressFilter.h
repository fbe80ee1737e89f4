// The key filter of a dialog's line edit: each typed character goes through
// its form's KeyPress handler first, which keeps it, changes it (a letter to
// its upper case, typed in its place) or drops it (sets it to 0).
#pragma once

#include <functional>

class QLineEdit;

enum TKeyPressRule : unsigned {
  // Escape reaches the dialog, which closes; otherwise it is typed like any key.
  kPassEscape = 1,
  // Text that is not one ASCII character reaches the handler as '?', to be
  // refused the handler's way; otherwise it is dropped without a word.
  kOtherTextAsQuestionMark = 2,
};

// Shortcuts (Ctrl, Alt, Meta), Delete and keys without text pass untouched.
// replaced runs after a changed character was typed in place of the key.
void FilterKeyPress(QLineEdit* edit, std::function<void(char& key)> keyPress, unsigned rules = 0,
                    std::function<void()> replaced = {});
