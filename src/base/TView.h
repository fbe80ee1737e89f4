// The controller's window onto the user. The front end implements it; tests
// use a scripted fake. The view reads the controller's state whenever it is
// told to show it, and forwards the user's actions to the controller.
#pragma once

#include <string>

#include "base/TFileDialog.h"
#include "base/TForm.h"
#include "base/VclTypes.h"

// The questions a front end may answer itself, known by what they ask rather
// than by their words.
enum class TQuestion {
  Other,
  WrongChipId,         // the chip in the socket does not carry the selected chip's ID
  NotBlank,            // the chip to program is not blank
  CodeProtection,      // the chip has code protection that cannot be erased
  ErasedFuses,         // the configuration words are the erased defaults: edit them first?
  OscalForm,           // the image's OSCAL word is not an OSCAL instruction: change it?
  CalibrationDiffers,  // the chip's calibration differs from the image's: program the image's?
  OtherCoreType,       // the file holds words too wide for the chip: load them truncated?
  EraseChip,           // erase the whole chip?
};

class TView {
 public:
  virtual ~TView() = default;

  // A modal message; "\r" in text is a line break. detail, when not empty, is
  // shown under the text (the system's reason for a failure).
  virtual TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                                  const std::string& detail = std::string()) = 0;

  // A question with its identity: asked as a message unless the front end
  // answers it itself.
  virtual TModalResult Ask(TQuestion question, const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) {
    (void)question;
    return MessageDlg(text, type, buttons);
  }

  // Show one of the dialogs modally; returns its modal result.
  virtual TModalResult ShowModal(TForm& form) = 0;

  // Show or hide a non-modal window (the fly window).
  virtual void ShowForm(TForm& form) = 0;
  virtual void HideForm(TForm& form) = 0;

  virtual bool OpenFileDialog(TFileDialog& dialog) = 0;
  virtual bool SaveFileDialog(TFileDialog& dialog) = 0;

  // Show the controller's current state now, inside a blocking step.
  virtual void Repaint() = 0;

  virtual void SetMainWindowState(TWindowState state) = 0;
  virtual void SetMainWindowVisible(bool visible) = 0;

  // The controller accepted the close: end the program once the current
  // event has finished.
  virtual void CloseMainWindow() = 0;
};
