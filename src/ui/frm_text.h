#pragma once
// frmText, the message window: one text, closed by itself 2.5 seconds after it becomes active,
// lengthened by Wait (5 seconds a press), closed at once by Close. Its timed wait, MsgWaitObj,
// blocks in the toolkit's wait and handles the window's messages meanwhile.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/clock.h"
#include "ui/control.h"

namespace ui {

class FrmText {
 public:
  FrmText(Clock& clock, MessageWait& wait);
  FrmText(const FrmText&) = delete;
  FrmText& operator=(const FrmText&) = delete;

  TextBox txtText{"txtText"};
  Control cmdClose{"cmdClose", ControlKind::CommandButton};
  Control cmdWait{"cmdWait", ControlKind::CommandButton};
  std::vector<Control*> All() { return {&txtText, &cmdClose, &cmdWait}; }

  const FormLook& Look() const { return look_; }
  const std::string& Caption() const { return caption_; }
  bool Visible() const { return visible_; }
  bool Loaded() const { return loaded_; }
  std::int32_t ExtraWait() const { return ExtraWait_; }
  // The form was repainted (activation step 2); a view redraws when this count moves.
  int Repaints() const { return repaints_; }

  // Modal show, as a view performs it: visible, then the activation sequence; returns when
  // the sequence has run to its end.
  void Show();

  // Waits `Interval` milliseconds (-1: no limit; read afresh at every expiry test) or until one
  // of the nObj handles at hObj is signalled, handling window messages meanwhile. Returns
  // WAIT_TIMEOUT, the index of the signalled handle, or the system wait's other result.
  std::int32_t MsgWaitObj(const std::int32_t& Interval, const std::intptr_t* hObj, std::int32_t nObj);

  // Event procedures.
  void UserForm_Activate();
  void cmdWait_Click();
  void cmdClose_Click();
  void UserForm_QueryClose() { cmdClose_Click(); }  // the close box unloads like Close

  // What a view forwards: a click on "cmdWait" or "cmdClose"; ignored once the window is gone.
  void Fire(EventKind kind, const std::string& control);

 private:
  void HideAndUnload() { visible_ = false; loaded_ = false; }

  Clock& clock_;
  MessageWait& wait_;
  FormLook look_;
  std::string caption_;
  std::int32_t ExtraWait_ = 0;
  bool visible_ = false, loaded_ = true;
  int repaints_ = 0;
};

// The number-to-text conversion of the title: whole numbers without a decimal point.
std::string NumberText(double value);

}  // namespace ui
