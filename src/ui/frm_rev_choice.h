#pragma once
// frmRevChoice, the options dialog: its controls, their values, visibility and captions, the
// help texts shown in lblC, the element rule, and Create / Create and printout / Cancel.
// Toolkit-free: a view draws the controls (All()) and forwards events (Fire or the procedures).

#include <string>
#include <vector>

#include "host/host.h"
#include "ui/control.h"

namespace ui {

class FrmRevChoice;

// A frame of mutually exclusive option buttons.
class OptionFrame : public Control {
 public:
  explicit OptionFrame(std::string name) : Control(std::move(name), ControlKind::Frame) {}
  // Turns `button` on and every other button of the frame off.
  void Select(OptionButton& button);
  std::vector<OptionButton*> buttons;
};

class FrmRevChoice {
 public:
  // `app` is the word processor's global application object; the buttons call it.
  explicit FrmRevChoice(host::Application app);
  FrmRevChoice(const FrmRevChoice&) = delete;
  FrmRevChoice& operator=(const FrmRevChoice&) = delete;

  static constexpr const char* kCredit = "Mirabend 1.0";

  // Controls, by the names the event procedures use.
  Control lblTodo1{"lblTodo1", ControlKind::Label};
  OptionFrame frameOptions{"frameOptions"};
  OptionButton optbtPara{"optbtPara"}, optbtSentence{"optbtSentence"}, optbtLines{"optbtLines"},
      optbtPage{"optbtPage"};
  Control lblTodo3{"lblTodo3", ControlKind::Label};
  Control lblMulti{"lblMulti", ControlKind::Label};
  CheckBox chkboxMulti{"chkboxMulti"};
  Control lblClose{"lblClose", ControlKind::Label};
  CheckBox chkboxClose{"chkboxClose"};
  Control lblStart{"lblStart", ControlKind::Label};
  CheckBox chkStartofDocument{"chkStartofDocument"};
  Control cmdFind{"cmdFind", ControlKind::CommandButton};
  Control cmdFindPrint{"cmdFindPrint", ControlKind::CommandButton};
  Control cmdCancel{"cmdCancel", ControlKind::CommandButton};
  Control lblC{"lblC", ControlKind::Label};
  CheckBox chkboxPrint{"chkboxPrint"};

  // Every control, in the order of the form data (for views and tables).
  std::vector<Control*> All();
  Control* Find(const std::string& name);  // nullptr when the form has no such control

  const FormLook& Look() const { return look_; }
  const std::string& Caption() const { return caption_; }  // the title bar
  bool Visible() const { return visible_; }
  bool Loaded() const { return loaded_; }
  // Set by Cancel and the close box, before any Word call they make.
  bool EndRequested() const { return end_requested_; }

  // Modal show, as a view performs it: visible, then the activation procedure.
  void Show();
  void Hide() { visible_ = false; }
  void Unload() { visible_ = false; loaded_ = false; }

  // Event procedures.
  void UserForm_Activate();
  void UserForm_Click();
  void UserForm_QueryClose();
  void frameOptions_Click();
  void optbtPara_Click();
  void optbtSentence_Click();
  void optbtLines_Click();
  void optbtPage_Click();
  void optbtPara_MouseMove();
  void optbtSentence_MouseMove();
  void optbtLines_MouseMove();
  void optbtPage_MouseMove();
  void chkboxMulti_Change();
  void chkboxClose_Change();
  void chkStartofDocument_Change();
  void chkboxMulti_MouseMove();
  void chkboxClose_MouseMove();
  void chkStartofDocument_MouseMove();
  void lblMulti_MouseMove();
  void lblClose_MouseMove();
  void lblStart_MouseMove();
  void cmdFind_Click();
  void cmdFindPrint_Click();
  void cmdCancel_Click();
  void cmdFind_MouseMove();
  void cmdFindPrint_MouseMove();
  void cmdCancel_MouseMove();

  // What a view forwards: an event on a control ("" for the form's empty area). A click on an
  // option button turns it on first; a click on a check box toggles it (its Change follows).
  // Events no procedure handles are ignored, as the toolkit ignores them.
  void Fire(EventKind kind, const std::string& control);

  // The help text a control shows in lblC (the text of its label's control for a label), as set
  // at the last activation; empty for a control without one. Views give it as the control's
  // accessible description.
  std::string HelpText(const std::string& control) const;

 private:
  void SetLblC(const std::string& text) { lblC.SetCaption(text); }

  host::Application app_;
  FormLook look_;
  std::string caption_;
  bool visible_ = false, loaded_ = true, end_requested_ = false;
  // Form-level strings, set at every activation.
  std::string credit_, description_;
  std::string help_para_, help_sentence_, help_lines_, help_page_;
  std::string help_multi_, help_close_, help_start_;
  std::string help_find_, help_find_print_, help_cancel_;
};

// The element chosen in the dialog.
enum class Element { Paragraphs, Sentences, Lines, Pages };

// The user's choices, read from the controls of the hidden dialog.
struct RevisionOptions {
  explicit RevisionOptions(const FrmRevChoice& form) : frm(form) {}
  bool Pages() const { return frm.optbtPage.Value(); }
  Element Chosen() const;
  bool SearchFromBeginning() const { return frm.chkStartofDocument.Value(); }
  bool SeveralPerElement() const { return frm.chkboxMulti.Value(); }
  bool CloseOriginal() const { return frm.chkboxClose.Value(); }
  bool PrintAfterCreating() const { return frm.chkboxPrint.Value(); }
  const FrmRevChoice& frm;
};

}  // namespace ui
