/*
 * Builds the options dialog as plain data and runs its logic without a toolkit: a view draws the
 * controls and sends events to Fire, which picks the procedure to run. The constructor lays out
 * the controls, sets the starting values and then wires the check boxes; activation supplies the
 * English captions and the help texts. Hovering and focus work by writing a help text into lblC.
 * Create hides the dialog but leaves it loaded, so RevisionOptions can still read the choices,
 * while Cancel leaves by throwing EndProgram.
 */
#include "ui/frm_rev_choice.h"

#include <utility>

namespace ui {

namespace {

const Rgb kOrange{255, 192, 128};
const Rgb kCyan{0, 255, 255};
const Rgb kPink{255, 128, 128};
const Rgb kPaleYellow{255, 255, 192};
const FontSpec kTahoma{"Tahoma", 8.25, false};
const FontSpec kTimesBold{"Times New Roman", 12, true};

// The labels get a tab index of -1, being no tab stops, and an accelerator of 0 means no letter.
void Place(Control& c, Geometry g, Rgb bg, FontSpec font, int tab, char accel) {
  c.geometry = g;
  c.background = bg;
  c.font = std::move(font);
  c.tab_index = tab;
  c.accelerator = accel;
}

}  // namespace

// One pass writes every button of the frame, so exactly one ends up on, provided `button` is in
// `buttons`; any other button would leave them all off. The values are written directly and no
// event procedure runs.
void OptionFrame::Select(OptionButton& button) {
  for (OptionButton* b : buttons) b->value_ = (b == &button);
}

FrmRevChoice::FrmRevChoice(host::Application app) : app_(std::move(app)) {
  look_ = {291.75, 287.25, kOrange, kTahoma, true};

  // Tab stops run in reading order: the options top to bottom, the check boxes beside them, then
  // the buttons left to right. Every control the keyboard can operate has a letter of its own;
  // a check box's letter stands in the label that names it.
  Place(lblTodo1, {12, 6, 216, 18}, kOrange, kTimesBold, -1, 0);
  Place(frameOptions, {48, 24, 126, 84}, kOrange, kTahoma, 0, 0);
  Place(optbtPara, {24, 6, 81.75, 18}, kOrange, kTahoma, 0, 'p');
  Place(optbtSentence, {24, 24, 81.75, 18}, kOrange, kTahoma, 1, 's');
  Place(optbtLines, {24, 42, 96, 18}, kOrange, kTahoma, 2, 'l');
  // Pages takes its second letter because 'p' belongs to Paragraphs. The letters fit the English
  // captions set at activation; the Cyrillic ones given below contain none of them.
  Place(optbtPage, {24, 60, 81.75, 18}, kOrange, kTahoma, 3, 'a');
  Place(lblTodo3, {24, 114, 168, 18}, kOrange, kTimesBold, -1, 0);
  lblTodo3.align = TextAlign::Center;
  Place(lblMulti, {192, 24, 69.75, 42}, kOrange, kTahoma, -1, 'u');
  Place(chkboxMulti, {261, 24.25, 12, 19.5}, kOrange, kTahoma, 1, 0);
  Place(lblClose, {192, 72, 69.75, 18}, kOrange, kTahoma, -1, 'o');
  Place(chkboxClose, {261, 72, 12, 11.25}, kOrange, kTahoma, 2, 0);
  Place(lblStart, {192, 102, 66, 24}, kOrange, kTahoma, -1, 'b');
  Place(chkStartofDocument, {260.25, 102.5, 13.5, 21.75}, kOrange, kTahoma, 3, 0);
  Place(cmdFind, {6, 132, 60, 30}, kCyan, kTahoma, 4, 'c');
  Place(cmdFindPrint, {84, 132, 96, 30}, kCyan, kTahoma, 5, 'r');
  Place(cmdCancel, {198, 132, 66, 30}, kPink, kTahoma, 6, 'e');
  Place(lblC, {0, 174, 294, 114}, kPaleYellow, kTahoma, -1, 0);
  lblC.align = TextAlign::Center;
  Place(chkboxPrint, {102, 240, 66, 12.75}, kOrange, kTahoma, 12, 0);
  lblMulti.names = "chkboxMulti";
  lblClose.names = "chkboxClose";
  lblStart.names = "chkStartofDocument";
  cmdCancel.cancel_button = true;
  for (Control* label : {&lblTodo1, &lblTodo3, &lblMulti, &lblClose, &lblStart, &lblC}) label->word_wrap = true;
  cmdFind.default_button = true;
  cmdFindPrint.default_button = true;
  // The frame keeps raw pointers to members of this same object, so the form must stay where it
  // was built. Fire checks the parent by this name.
  for (OptionButton* b : {&optbtPara, &optbtSentence, &optbtLines, &optbtPage}) {
    b->parent = "frameOptions";
    frameOptions.buttons.push_back(b);
  }

  // The captions of the form data; activation replaces every one the user sees.
  lblTodo1.SetCaption("Создать новый документ содержащий:");
  optbtPara.SetCaption("Абзацы");
  optbtSentence.SetCaption("Предложения");
  optbtLines.SetCaption("3 строки");
  optbtPage.SetCaption("Страницы");
  lblTodo3.SetCaption("с изменениями.");
  lblMulti.SetCaption("Несколько изменений - в один кусок текста");
  lblClose.SetCaption("Не закрывать оригинал");
  chkboxClose.SetCaption("chkStartDoc");
  lblStart.SetCaption("С начала документа");
  chkStartofDocument.SetCaption("chkStartDoc");
  cmdFind.SetCaption("Создать");
  cmdFindPrint.SetCaption("Создать и распечатать");
  cmdCancel.SetCaption("Отмена");
  chkboxPrint.SetCaption("chkboxPrint");

  // Initial values, set before the change procedures are wired: loading runs none of them.
  frameOptions.Select(optbtPara);
  chkboxMulti.SetValue(true);
  chkboxClose.SetValue(true);
  chkStartofDocument.SetValue(true);
  chkboxPrint.SetVisible(false);
  // From here on a SetValue by code can run a change procedure too and overwrite lblC. chkboxPrint
  // gets no callback, so setting it shows nothing.
  chkboxMulti.on_change = [this] { chkboxMulti_Change(); };
  chkboxClose.on_change = [this] { chkboxClose_Change(); };
  chkStartofDocument.on_change = [this] { chkStartofDocument_Change(); };
}

// Built anew on each call; the pointers are good only while the form lives. Find searches this
// list, so Fire ignores a control left out of it.
std::vector<Control*> FrmRevChoice::All() {
  return {&lblTodo1, &frameOptions, &optbtPara, &optbtSentence, &optbtLines, &optbtPage,
          &lblTodo3, &lblMulti, &chkboxMulti, &lblClose, &chkboxClose, &lblStart,
          &chkStartofDocument, &cmdFind, &cmdFindPrint, &cmdCancel, &lblC, &chkboxPrint};
}

Control* FrmRevChoice::Find(const std::string& name) {
  for (Control* c : All())
    if (c->Name() == name) return c;
  return nullptr;
}

// Returns once activation is done and does not wait for the user; the view has to run the modal
// loop.
void FrmRevChoice::Show() {
  visible_ = true;
  UserForm_Activate();
}

// Repeated activation puts the description back into lblC but leaves the option and check box
// values alone. Until the first one the help strings are empty, and HelpText finds nothing to
// show.
void FrmRevChoice::UserForm_Activate() {
  credit_ = kCredit;
  caption_ = credit_;
  lblTodo1.SetCaption("Create new document containing:");
  lblTodo3.SetCaption("with changes/revisions.");
  description_ = credit_ + "\r" +
                 "This program will help you to find, select and save to the new document the "
                 "changes/revisions contained in the opened document (provided that these "
                 "changes/revisions have been marked up with Word (See. Tools\\Track "
                 "Changes\\Compare Documents or Tools\\Track Changes\\Highlight Changes)).  When "
                 "copying the changes/revisions, this program also copies the information about "
                 "the AUTHOR, DATE & TIME OF THE CHANGES/REVISIONS !!!  Now it will be easier "
                 "keep track of who has changed what in your document.  This program allows not "
                 "only to save your time, paper and toner in your printer, but will also help to "
                 "save the trees at our planet.  Good luck.";
  SetLblC(description_);
  optbtPara.SetCaption("Paragraphs");
  optbtSentence.SetCaption("Sentences");
  optbtLines.SetCaption("3 lines");
  optbtPage.SetCaption("Pages");
  help_para_ = "Copy the whole paragraphs containing changes/revisions.";
  help_sentence_ = "Copy sentences containing changes/revisions.";
  help_lines_ = "Copy 1 line containing changes/revisions plus one line above and one line below.";
  help_page_ =
      "Copy the whole pages containing changes/revisions, _BUT DOES NOT_ copy the information "
      "about the AUTHOR, DATE & TIME OF THE CHANGES/REVISIONS !!!";
  help_multi_ =
      "If the checkbox is selected, should there be several changes/revisions in the selected "
      "element of text, all of them will be copied in one paragraph; if the checkbox is "
      "unselected the chosen element of text will copied several times according to the number "
      "of revisions/changes found in such element of text.";
  help_close_ =
      "If the checkbox is selected, the original document stays opened even after the new "
      "document is created.  If the checkbox is unselected the original document will be "
      "automatically closed once the new document is created.";
  help_start_ =
      "If the checkbox is selected, the program will search for the changes/revisions from the "
      "beginning of the document.  If the checkbox is unselected the program will search for the "
      "changes/revisions from the current position of the cursor.";
  lblClose.SetCaption("Close the original");
  lblStart.SetCaption("Search from the beginning");
  lblMulti.SetCaption("Put several changes/revisions into one element of text.");
  cmdCancel.SetCaption("Cancel");
  cmdFind.SetCaption("Create");
  cmdFindPrint.SetCaption("Create and printout");
  help_find_ = "Creates the new document.";
  help_find_print_ = "Creates and prints out the new document.";
  help_cancel_ = "Terminate the program.";
}

void FrmRevChoice::UserForm_Click() { SetLblC(description_); }

void FrmRevChoice::UserForm_QueryClose() { cmdCancel_Click(); }

// Keeps the several-changes box in step with the chosen option: Pages clears and hides it with its
// label, the other three check and show it. Checking is unconditional, so a user who cleared the
// box and then clicks Sentences finds it checked again.
void FrmRevChoice::frameOptions_Click() {
  if (optbtPage.Value()) {
    // Cleared as well as hidden, because SeveralPerElement reads the value and takes no notice of
    // visibility.
    chkboxMulti.SetValue(false);
    chkboxMulti.SetVisible(false);
    lblMulti.SetVisible(false);
  }
  if (optbtPara.Value() || optbtSentence.Value() || optbtLines.Value()) {
    chkboxMulti.SetValue(true);
    chkboxMulti.SetVisible(true);
    lblMulti.SetVisible(true);
  }
}

// In these four procedures the order matters: frameOptions_Click may change chkboxMulti, whose
// change procedure writes its own help into lblC, so the option's text must come last to stay.
// They expect the clicked button to be on already.
void FrmRevChoice::optbtPara_Click() { frameOptions_Click(); SetLblC(help_para_); }
void FrmRevChoice::optbtSentence_Click() { frameOptions_Click(); SetLblC(help_sentence_); }
void FrmRevChoice::optbtLines_Click() { frameOptions_Click(); SetLblC(help_lines_); }
void FrmRevChoice::optbtPage_Click() { frameOptions_Click(); SetLblC(help_page_); }
void FrmRevChoice::optbtPara_MouseMove() { SetLblC(help_para_); }
void FrmRevChoice::optbtSentence_MouseMove() { SetLblC(help_sentence_); }
void FrmRevChoice::optbtLines_MouseMove() { SetLblC(help_lines_); }
void FrmRevChoice::optbtPage_MouseMove() { SetLblC(help_page_); }
void FrmRevChoice::chkboxMulti_Change() { SetLblC(help_multi_); }
void FrmRevChoice::chkboxClose_Change() { SetLblC(help_close_); }
void FrmRevChoice::chkStartofDocument_Change() { SetLblC(help_start_); }
void FrmRevChoice::chkboxMulti_MouseMove() { SetLblC(help_multi_); }
void FrmRevChoice::chkboxClose_MouseMove() { SetLblC(help_close_); }
void FrmRevChoice::chkStartofDocument_MouseMove() { SetLblC(help_start_); }
void FrmRevChoice::lblMulti_MouseMove() { SetLblC(help_multi_); }
void FrmRevChoice::lblClose_MouseMove() { SetLblC(help_close_); }
void FrmRevChoice::lblStart_MouseMove() { SetLblC(help_start_); }
void FrmRevChoice::cmdFind_MouseMove() { SetLblC(help_find_); }
void FrmRevChoice::cmdFindPrint_MouseMove() { SetLblC(help_find_print_); }
void FrmRevChoice::cmdCancel_MouseMove() { SetLblC(help_cancel_); }

// Copies nothing itself; the values stay in the controls for the caller to read. Hiding comes
// first, so the dialog is gone even if a call to the application throws.
void FrmRevChoice::cmdFind_Click() {
  Hide();
  app_.ScreenRefresh();
  app_.SetVisible(false);
}

void FrmRevChoice::cmdFindPrint_Click() {
  // The hidden box is a flag that PrintAfterCreating reads to tell this button from plain Create.
  // It is set first, so it holds even if cmdFind_Click throws.
  chkboxPrint.SetValue(true);
  cmdFind_Click();
}

// Never returns normally. If ScreenRefresh throws, that exception leaves instead of EndProgram and
// the form stays loaded though hidden; EndRequested() then still tells that the user cancelled.
void FrmRevChoice::cmdCancel_Click() {
  Hide();
  // Recorded first: a Cancel whose Word call fails still ends the program (the caller checks).
  end_requested_ = true;
  app_.ScreenRefresh();
  Unload();
  throw EndProgram();
}

// The table pairs controls with the addresses of the help members, so it gives their present text;
// lblClose, for example, yields help_close_. Frames, headings and unknown names fall through to
// the empty string.
std::string FrmRevChoice::HelpText(const std::string& control) const {
  const std::pair<const Control*, const std::string*> texts[] = {
      {&optbtPara, &help_para_},         {&optbtSentence, &help_sentence_}, {&optbtLines, &help_lines_},
      {&optbtPage, &help_page_},         {&chkboxMulti, &help_multi_},      {&lblMulti, &help_multi_},
      {&chkboxClose, &help_close_},      {&lblClose, &help_close_},         {&chkStartofDocument, &help_start_},
      {&lblStart, &help_start_},         {&cmdFind, &help_find_},           {&cmdFindPrint, &help_find_print_},
      {&cmdCancel, &help_cancel_},
  };
  for (const auto& [c, text] : texts)
    if (c->Name() == control) return *text;
  return "";
}

// Dispatch is by address: once the name is resolved, the option table, the check box table, the
// frame and the buttons are tried in turn. A click on Pages turns optbtPage on, clears and hides
// chkboxMulti and ends with help_page_ in lblC. EndProgram from a click on Cancel passes through
// to the view.
void FrmRevChoice::Fire(EventKind kind, const std::string& control) {
  // The keyboard's focus shows the help text that the mouse passing over the control shows.
  if (kind == EventKind::Focus) kind = EventKind::MouseMove;
  if (control.empty()) {
    if (kind == EventKind::Click) UserForm_Click();
    return;
  }
  Control* c = Find(control);
  // Hidden controls are ignored: once Pages is chosen, events for chkboxMulti and lblMulti stop
  // here, so the box cannot be switched back on by a click.
  if (c == nullptr || !c->Visible()) return;
  if (c->parent == "frameOptions" && !frameOptions.Visible()) return;
  struct Handlers {
    OptionButton* button;
    void (FrmRevChoice::*click)();
    void (FrmRevChoice::*move)();
  };
  const Handlers options[] = {
      {&optbtPara, &FrmRevChoice::optbtPara_Click, &FrmRevChoice::optbtPara_MouseMove},
      {&optbtSentence, &FrmRevChoice::optbtSentence_Click, &FrmRevChoice::optbtSentence_MouseMove},
      {&optbtLines, &FrmRevChoice::optbtLines_Click, &FrmRevChoice::optbtLines_MouseMove},
      {&optbtPage, &FrmRevChoice::optbtPage_Click, &FrmRevChoice::optbtPage_MouseMove},
  };
  for (const Handlers& h : options) {
    if (c != h.button) continue;
    if (kind == EventKind::Click) {
      // Select must come first because the click procedures read which button is on; otherwise
      // they would act on the previous choice.
      frameOptions.Select(*h.button);
      (this->*h.click)();
    } else if (kind == EventKind::MouseMove) {
      (this->*h.move)();
    }
    return;
  }
  struct BoxHandlers {
    CheckBox* box;
    Control* label;
    void (FrmRevChoice::*move)();
  };
  const BoxHandlers boxes[] = {
      {&chkboxMulti, &lblMulti, &FrmRevChoice::chkboxMulti_MouseMove},
      {&chkboxClose, &lblClose, &FrmRevChoice::chkboxClose_MouseMove},
      {&chkStartofDocument, &lblStart, &FrmRevChoice::chkStartofDocument_MouseMove},
  };
  for (const BoxHandlers& h : boxes) {
    if (c == h.box) {
      if (kind == EventKind::Click) h.box->SetValue(!h.box->Value());
      if (kind == EventKind::MouseMove) (this->*h.move)();
      return;
    }
    if (c == h.label) {
      if (kind == EventKind::MouseMove) {
        if (h.label == &lblMulti) lblMulti_MouseMove();
        if (h.label == &lblClose) lblClose_MouseMove();
        if (h.label == &lblStart) lblStart_MouseMove();
      }
      return;
    }
  }
  if (c == &frameOptions) {
    if (kind == EventKind::Click) frameOptions_Click();
    return;
  }
  if (c == &cmdFind) {
    if (kind == EventKind::Click) cmdFind_Click();
    if (kind == EventKind::MouseMove) cmdFind_MouseMove();
  } else if (c == &cmdFindPrint) {
    if (kind == EventKind::Click) cmdFindPrint_Click();
    if (kind == EventKind::MouseMove) cmdFindPrint_MouseMove();
  } else if (c == &cmdCancel) {
    if (kind == EventKind::Click) cmdCancel_Click();
    if (kind == EventKind::MouseMove) cmdCancel_MouseMove();
  }
}

// Paragraphs is the fallback, so a valid element comes back even if no button is on.
Element RevisionOptions::Chosen() const {
  if (frm.optbtPage.Value()) return Element::Pages;
  if (frm.optbtSentence.Value()) return Element::Sentences;
  if (frm.optbtLines.Value()) return Element::Lines;
  return Element::Paragraphs;
}

}  // namespace ui
