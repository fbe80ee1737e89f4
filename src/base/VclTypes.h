// The handful of windowing-library notions the controller keeps as plain
// state: message kinds, modal results and the state of each control.
#pragma once

#include <string>
#include <utility>
#include <vector>

using TStringList = std::vector<std::string>;

enum TMsgDlgType { mtError, mtInformation, mtConfirmation };
enum TMsgDlgButtons { mbOK, mbYesNo, mbYesNoCancel };
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

struct TMenuItem {
  TMenuItem(std::string caption = {}, std::string shortCut = {}, bool checked = false, bool enabled = true,
            bool visible = true)
      : Caption(std::move(caption)),
        ShortCut(std::move(shortCut)),
        Checked(checked),
        Enabled(enabled),
        Visible(visible) {}
  std::string Caption;
  std::string ShortCut;  // "Ctrl+L", "F9" ... empty for none
  bool Checked = false;
  bool Enabled = true;
  bool Visible = true;
};

struct TLabel {
  TLabel(std::string caption = {}, std::string hint = {}, bool showHint = false)
      : Caption(std::move(caption)), Hint(std::move(hint)), ShowHint(showHint) {}
  std::string Caption;
  std::string Hint;
  bool ShowHint = false;
  bool Enabled = true;
  bool Visible = true;
};

struct TButton {
  TButton(std::string caption = {}, std::string hint = {}) : Caption(std::move(caption)), Hint(std::move(hint)) {}
  std::string Caption;
  std::string Hint;
  bool Enabled = true;
  bool Visible = true;
};

struct TComboBox {
  TStringList Items;
  int ItemIndex = -1;
  bool Enabled = true;
  bool Visible = true;
  // The text of the selected entry, empty when none.
  std::string Text() const {
    return ItemIndex >= 0 && ItemIndex < static_cast<int>(Items.size()) ? Items[ItemIndex] : std::string();
  }
};

struct TProgressBar {
  int Min = 0;
  int Max = 100;
  int Position = 0;
};

struct TScrollBar {
  int Min = 0;
  int Max = 0;
  int Position = 0;
};

struct TEdit {
  std::string Text;
  int MaxLength = 0;  // 0: no limit
  bool Enabled = true;
  bool Visible = true;
};

enum TWindowState { wsNormal, wsMinimized };
