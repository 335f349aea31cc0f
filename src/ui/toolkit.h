#pragma once
// What the run asks of a forms toolkit (a Qt view, or a scripted user), and the shared
// instances of the two forms.

#include <cstdint>
#include <memory>
#include <string>

#include "host/host.h"
#include "ui/clock.h"
#include "ui/frm_rev_choice.h"
#include "ui/frm_text.h"

namespace ui {

// Results of the Yes/No question.
inline constexpr std::int32_t vbYes = 6;
inline constexpr std::int32_t vbNo = 7;
inline constexpr std::int32_t vbYesNo = 4;

class Toolkit : public MessageWait {
 public:
  // Shows the dialog modally: form.Show(), then the user's events, until the form has hidden
  // itself. Exceptions of the event procedures end the show and pass out of it (EndProgram
  // after Cancel or the close box; host::Error when a Word call of a button fails).
  virtual void ShowModal(FrmRevChoice& form) = 0;
  // Shows the message window modally: form.Show(), which returns when its activation sequence
  // has ended; the window has then closed itself.
  virtual void ShowModal(FrmText& form) = 0;
  // The standard Yes/No question (buttons vbYesNo, Yes the default); returns vbYes or vbNo.
  virtual std::int32_t MsgBox(const std::string& prompt, std::int32_t buttons, const std::string& title) = 0;
  // The long work between the windows goes on: `what` ("Revision"), `done` of `total` (0 of 0
  // when there is no count). A toolkit with a screen shows it once the work has lasted a second;
  // the next window it shows ends it. Without a screen, nothing.
  virtual void Progress(const std::string& what, std::int32_t done, std::int32_t total) {
    (void)what;
    (void)done;
    (void)total;
  }
};

// One shared instance of each form: the first use creates it; an unloaded form is released
// once control is back with its user, so the next use gets a fresh one.
class Forms {
 public:
  Forms(Toolkit& toolkit, Clock& clock) : toolkit_(toolkit), clock_(clock) {}

  // The dialog calls the word processor's global application object; set it once attached.
  void SetApplication(host::Application app) { app_ = std::move(app); }

  FrmRevChoice& frmRevChoice();
  FrmText& frmText();
  // Unload and release.
  void UnloadRevChoice() { rev_choice_.reset(); }
  void UnloadText() { text_.reset(); }

  // Shows the dialog modally (see Toolkit).
  void ShowRevChoice();
  // Shows the message window modally and releases it afterwards.
  void ShowText();

  Toolkit& toolkit() { return toolkit_; }

 private:
  Toolkit& toolkit_;
  Clock& clock_;
  host::Application app_;
  std::unique_ptr<FrmRevChoice> rev_choice_;
  std::unique_ptr<FrmText> text_;
};

}  // namespace ui
