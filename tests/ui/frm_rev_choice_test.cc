/*
 * Drives the choice dialog without a real toolkit: a test builds the form on a fake application,
 * fires events at controls by name and reads back captions, values and visibility. What the form
 * asks of its host application appears as strings in the fake's call log. The parameterised cases
 * are sequences, where each event acts on the state the earlier ones left and the visible result
 * is compared after each. The choices are read through RevisionOptions, which is built on the form
 * after the clicks; the last test lets a scripted user do the clicking.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/fake_application.h"
#include "ui/frm_rev_choice.h"
#include "ui/scripted_user.h"

namespace {

using ui::EventKind;

// The help texts are compared whole with lblC, so the odd wording and the double spaces between
// sentences belong to the expectation and cannot be tidied here alone.
const std::string kHelpPara = "Copy the whole paragraphs containing changes/revisions.";
const std::string kHelpSentence = "Copy sentences containing changes/revisions.";
const std::string kHelpLines = "Copy 1 line containing changes/revisions plus one line above and one line below.";
const std::string kHelpPage =
    "Copy the whole pages containing changes/revisions, _BUT DOES NOT_ copy the information about the AUTHOR, "
    "DATE & TIME OF THE CHANGES/REVISIONS !!!";
const std::string kHelpMulti =
    "If the checkbox is selected, should there be several changes/revisions in the selected element of text, all "
    "of them will be copied in one paragraph; if the checkbox is unselected the chosen element of text will copied "
    "several times according to the number of revisions/changes found in such element of text.";
const std::string kHelpClose =
    "If the checkbox is selected, the original document stays opened even after the new document is created.  If "
    "the checkbox is unselected the original document will be automatically closed once the new document is "
    "created.";
const std::string kHelpStart =
    "If the checkbox is selected, the program will search for the changes/revisions from the beginning of the "
    "document.  If the checkbox is unselected the program will search for the changes/revisions from the current "
    "position of the cursor.";
// The \r after the title is a bare carriage return and is expected in the caption unchanged; each
// doubled backslash stands for a single one in the text.
const std::string kDescription =
    "Mirabend 1.0\rThis program will help you to find, select and save to the new document the changes/revisions "
    "contained in the opened document (provided that these changes/revisions have been marked up with Word (See. "
    "Tools\\Track Changes\\Compare Documents or Tools\\Track Changes\\Highlight Changes)).  When copying the "
    "changes/revisions, this program also copies the information about the AUTHOR, DATE & TIME OF THE "
    "CHANGES/REVISIONS !!!  Now it will be easier keep track of who has changed what in your document.  This "
    "program allows not only to save your time, paper and toner in your printer, but will also help to save the "
    "trees at our planet.  Good luck.";

// Starts a test after activation, with kDescription already in lblC. The test keeps its own
// pointer to the fake so that it can read the call log and set failures. impl must stay declared
// before form: members are initialised in declaration order, and form is built from impl.
struct Fixture {
  Fixture() : impl(std::make_shared<test_support::FakeApplication>()), form(host::Application(impl)) { form.Show(); }
  std::shared_ptr<test_support::FakeApplication> impl;
  ui::FrmRevChoice form;
};

TEST(FrmRevChoice, ActivationSetsTheCaptionsTheUserSees) {
  // Built by hand and not through Fixture, which would already have shown the form: the captions
  // before Show are part of the check.
  auto impl = std::make_shared<test_support::FakeApplication>();
  ui::FrmRevChoice form{host::Application(impl)};
  // Until activation the option carries another caption and lblC is empty, so the checks after
  // Show prove that activation sets them.
  EXPECT_EQ(form.optbtPara.Caption(), "Абзацы");
  EXPECT_EQ(form.lblC.Caption(), "");
  form.Show();
  EXPECT_EQ(form.Caption(), "Mirabend 1.0");
  // Find gives nullptr for an unknown name and the loop dereferences its result, so each name here
  // must be that of a control on the form.
  const std::pair<const char*, const char*> captions[] = {
      {"lblTodo1", "Create new document containing:"},
      {"optbtPara", "Paragraphs"},
      {"optbtSentence", "Sentences"},
      {"optbtLines", "3 lines"},
      {"optbtPage", "Pages"},
      {"lblTodo3", "with changes/revisions."},
      {"lblMulti", "Put several changes/revisions into one element of text."},
      {"lblClose", "Close the original"},
      {"lblStart", "Search from the beginning"},
      {"cmdFind", "Create"},
      {"cmdFindPrint", "Create and printout"},
      {"cmdCancel", "Cancel"},
  };
  for (const auto& [name, caption] : captions) EXPECT_EQ(form.Find(name)->Caption(), caption) << name;
  EXPECT_EQ(form.lblC.Caption(), kDescription);
  // Activation changes no value and no visibility.
  EXPECT_TRUE(form.optbtPara.Value());
  EXPECT_TRUE(form.chkboxMulti.Value());
  EXPECT_TRUE(form.chkboxClose.Value());
  EXPECT_TRUE(form.chkStartofDocument.Value());
  EXPECT_FALSE(form.chkboxPrint.Value());
  EXPECT_FALSE(form.chkboxPrint.Visible());
  // Showing the dialog alone leaves the fake's log empty; the refresh and the hiding belong to the
  // buttons.
  EXPECT_TRUE(impl->calls.empty());
}

TEST(FrmRevChoice, LayoutIsDataTheViewReads) {
  Fixture f;
  // These sizes are multiples of a quarter, which a double holds exactly, so plain equality works
  // without a tolerance.
  EXPECT_EQ(f.form.Look().client_width, 291.75);
  EXPECT_EQ(f.form.Look().client_height, 287.25);
  EXPECT_EQ(f.form.Look().background, (ui::Rgb{255, 192, 128}));
  const ui::Control* lines = f.form.Find("optbtLines");
  EXPECT_EQ(lines->geometry, (ui::Geometry{24, 42, 96, 18}));
  EXPECT_EQ(lines->parent, "frameOptions");
  EXPECT_EQ(lines->tab_index, 2);
  EXPECT_EQ(lines->accelerator, 'l');
  EXPECT_EQ(f.form.cmdCancel.background, (ui::Rgb{255, 128, 128}));
  EXPECT_EQ(f.form.lblTodo1.font, (ui::FontSpec{"Times New Roman", 12, true}));
  // Left, top, width and height in points. At 96 dpi this becomes 174 * 96 / 72 = 232 pixels from
  // the top, 392 wide and 152 high.
  EXPECT_EQ(f.form.lblC.geometry, (ui::Geometry{0, 174, 294, 114}));
  EXPECT_EQ(f.form.lblC.align, ui::TextAlign::Center);
  // Four option buttons, six labels, four check boxes, three buttons and the frame make 18. The
  // count includes chkboxPrint, which is never visible here, and must follow when a control is
  // added or removed.
  EXPECT_EQ(f.form.All().size(), 18u);
  // Each letter underlined at its first occurrence in the caption.
  EXPECT_EQ(ui::AcceleratorIndex(f.form.optbtPara), 0u);
  // Positions count from 0: the r of "Create and printout", the a of "Pages" and the e of
  // "Cancel".
  EXPECT_EQ(ui::AcceleratorIndex(f.form.cmdFindPrint), 1u);
  EXPECT_EQ(ui::AcceleratorIndex(f.form.optbtPage), 1u);
  EXPECT_EQ(ui::AcceleratorIndex(f.form.cmdCancel), 4u);
  EXPECT_EQ(ui::AcceleratorIndex(f.form.lblC), std::string::npos);
  EXPECT_EQ(f.form.Find("nothing"), nullptr);
}

TEST(FrmRevChoice, EveryLetterIsOneControlsAndStandsInItsCaption) {
  Fixture f;
  // Letters met so far. Each is looked up before it is added, so a duplicate fails at the second
  // control that uses it, and the trace names that control. The comparison is by exact character:
  // p and P would pass as two letters.
  std::string seen;
  for (const ui::Control* c : f.form.All()) {
    if (c->accelerator == 0) continue;
    SCOPED_TRACE(c->Name());
    EXPECT_EQ(seen.find(c->accelerator), std::string::npos);
    seen += c->accelerator;
    EXPECT_NE(ui::AcceleratorIndex(*c), std::string::npos);
    // A label's letter is for the box it names.
    if (c->Kind() == ui::ControlKind::Label) {
      // names holds the name of another control; a label with a letter but no existing target
      // would underline a key that leads nowhere.
      EXPECT_NE(f.form.Find(c->names), nullptr);
    }
  }
  // The options, the three boxes and the three buttons.
  EXPECT_EQ(seen.size(), 10u);
  EXPECT_TRUE(f.form.cmdCancel.cancel_button);
}

// A sequence of events, then what the dialog shows.
struct Step {
  EventKind kind;
  const char* control;
  std::string lblC;         // expected text of lblC afterwards
  // multi_visible is checked for both chkboxMulti and its caption label lblMulti, which have to
  // appear and vanish together.
  bool multi_value, multi_visible;
};

// The name becomes part of the gtest test name, so it may hold only letters, digits and
// underscores and must be unique in the suite.
struct SequenceCase {
  const char* name;
  std::vector<Step> steps;
};

class HelpTexts : public testing::TestWithParam<SequenceCase> {};

// One form lives through all steps of a case, so a step cannot be moved or dropped without
// changing what the later ones expect. A mismatch does not stop the sequence; the step number in
// the message tells where it first went wrong.
TEST_P(HelpTexts, FollowTheEvents) {
  Fixture f;
  int i = 0;
  for (const Step& s : GetParam().steps) {
    f.form.Fire(s.kind, s.control);
    EXPECT_EQ(f.form.lblC.Caption(), s.lblC) << "step " << i << " " << s.control;
    EXPECT_EQ(f.form.chkboxMulti.Value(), s.multi_value) << "step " << i;
    EXPECT_EQ(f.form.chkboxMulti.Visible(), s.multi_visible) << "step " << i;
    EXPECT_EQ(f.form.lblMulti.Visible(), s.multi_visible) << "step " << i;
    ++i;
  }
}

// Each case starts from a fresh form: Paragraphs chosen, chkboxMulti ticked and shown. In
// ClearedBoxIsTickedAgainByAnotherElement the last click lands on Sentences when it is already
// chosen and still ticks the box, so the element rule has to run on every click of an option, not
// only when the choice changes.
INSTANTIATE_TEST_SUITE_P(
    Events, HelpTexts,
    testing::Values(
        SequenceCase{"MouseOverEachControl",
                     {{EventKind::MouseMove, "optbtPara", kHelpPara, true, true},
                      {EventKind::MouseMove, "optbtSentence", kHelpSentence, true, true},
                      {EventKind::MouseMove, "optbtLines", kHelpLines, true, true},
                      {EventKind::MouseMove, "optbtPage", kHelpPage, true, true},
                      {EventKind::MouseMove, "chkboxMulti", kHelpMulti, true, true},
                      {EventKind::MouseMove, "lblClose", kHelpClose, true, true},
                      {EventKind::MouseMove, "chkStartofDocument", kHelpStart, true, true},
                      {EventKind::MouseMove, "lblStart", kHelpStart, true, true},
                      {EventKind::MouseMove, "cmdFind", "Creates the new document.", true, true},
                      {EventKind::MouseMove, "cmdFindPrint", "Creates and prints out the new document.", true, true},
                      {EventKind::MouseMove, "cmdCancel", "Terminate the program.", true, true}}},
        // Moving onto the empty area keeps the last text; a click there restores the description.
        SequenceCase{"EmptyAreaKeepsThenClickRestores",
                     {{EventKind::MouseMove, "cmdCancel", "Terminate the program.", true, true},
                      {EventKind::MouseMove, "lblTodo1", "Terminate the program.", true, true},
                      {EventKind::MouseMove, "lblC", "Terminate the program.", true, true},
                      {EventKind::MouseMove, "frameOptions", "Terminate the program.", true, true},
                      {EventKind::Click, "", kDescription, true, true}}},
        // Pages clears and hides the box; another element brings it back ticked. The button's
        // own text is the one left standing.
        SequenceCase{"PagesHidesSeveralPerElement",
                     {{EventKind::Click, "optbtPage", kHelpPage, false, false},
                      {EventKind::Click, "optbtLines", kHelpLines, true, true}}},
        SequenceCase{"ClearedBoxIsTickedAgainByAnotherElement",
                     {{EventKind::Click, "chkboxMulti", kHelpMulti, false, true},
                      {EventKind::Click, "optbtSentence", kHelpSentence, true, true},
                      {EventKind::Click, "chkboxMulti", kHelpMulti, false, true},
                      {EventKind::Click, "optbtSentence", kHelpSentence, true, true}}},
        // The frame's empty area runs the element rule alone: the box changes, and its change
        // puts its help text into lblC.
        SequenceCase{"FrameClickRunsTheElementRule",
                     {{EventKind::Click, "chkboxMulti", kHelpMulti, false, true},
                      {EventKind::MouseMove, "cmdFind", "Creates the new document.", false, true},
                      {EventKind::Click, "frameOptions", kHelpMulti, true, true}}},
        // A hidden control receives nothing.
        SequenceCase{"HiddenBoxIgnoresEvents",
                     {{EventKind::Click, "optbtPage", kHelpPage, false, false},
                      {EventKind::Click, "chkboxMulti", kHelpPage, false, false},
                      {EventKind::MouseMove, "lblMulti", kHelpPage, false, false}}},
        SequenceCase{"CloseBoxChangeShowsItsHelp",
                     {{EventKind::Click, "chkboxClose", kHelpClose, true, true},
                      {EventKind::Click, "chkStartofDocument", kHelpStart, true, true}}}),
    [](const testing::TestParamInfo<SequenceCase>& info) { return info.param.name; });

TEST(FrmRevChoice, OptionButtonsAreExclusive) {
  Fixture f;
  f.form.Fire(EventKind::Click, "optbtLines");
  EXPECT_FALSE(f.form.optbtPara.Value());
  EXPECT_TRUE(f.form.optbtLines.Value());
  // A new RevisionOptions is made for each question, so the answers reflect the latest click
  // whether it reads the form when built or when asked.
  EXPECT_EQ(ui::RevisionOptions(f.form).Chosen(), ui::Element::Lines);
  f.form.Fire(EventKind::Click, "optbtPage");
  EXPECT_FALSE(f.form.optbtLines.Value());
  EXPECT_TRUE(ui::RevisionOptions(f.form).Pages());
  // The click on Pages also cleared chkboxMulti, so this answer changes without the box itself
  // being clicked.
  EXPECT_FALSE(ui::RevisionOptions(f.form).SeveralPerElement());
}

TEST(FrmRevChoice, CreateHidesTheDialogAndTheApplication) {
  struct Case {
    const char* button;
    bool printed;
  } cases[] = {{"cmdFind", false}, {"cmdFindPrint", true}};
  for (const Case& c : cases) {
    // A new form for each button, because the click leaves the previous one hidden.
    Fixture f;
    f.form.Fire(EventKind::Click, c.button);
    EXPECT_FALSE(f.form.Visible()) << c.button;
    // Hidden but still loaded: the choices have to stay readable after the dialog is gone, as the
    // next check does.
    EXPECT_TRUE(f.form.Loaded()) << c.button;
    EXPECT_EQ(ui::RevisionOptions(f.form).PrintAfterCreating(), c.printed) << c.button;
    // Comparing the whole log fixes the order as well, the refresh before the application is
    // hidden, and fails on any further recorded call.
    EXPECT_EQ(f.impl->calls, (std::vector<std::string>{"ScreenRefresh", "Visible=false"})) << c.button;
    EXPECT_FALSE(f.form.EndRequested());
  }
}

TEST(FrmRevChoice, CancelAndCloseBoxEndTheProgram) {
  for (bool close_box : {false, true}) {
    Fixture f;
    if (close_box)
      EXPECT_THROW(f.form.UserForm_QueryClose(), ui::EndProgram);
    else
      EXPECT_THROW(f.form.Fire(EventKind::Click, "cmdCancel"), ui::EndProgram);
    // Both ways out leave by an exception, so the hiding, the unloading and the end request must
    // be done before it is thrown.
    EXPECT_FALSE(f.form.Visible());
    EXPECT_FALSE(f.form.Loaded());
    EXPECT_TRUE(f.form.EndRequested());
    // The application stays visible.
    EXPECT_EQ(f.impl->calls, (std::vector<std::string>{"ScreenRefresh"}));
  }
}

TEST(FrmRevChoice, CancelWhoseRefreshFailsStillAsksToEnd) {
  Fixture f;
  f.impl->fail_refresh = true;
  // The host's error comes out in place of EndProgram. A caller that waits only for EndProgram
  // would miss the wish to end, so EndRequested has to be set even when the refresh throws.
  EXPECT_THROW(f.form.Fire(EventKind::Click, "cmdCancel"), host::Error);
  EXPECT_TRUE(f.form.EndRequested());
  EXPECT_FALSE(f.form.Visible());
}

TEST(ScriptedUser, AnswersTheDialogFromItsOptions) {
  struct Case {
    const char* name;
    // What the script is told; the fields after start_box_shown are what the form must report.
    // Answers left out keep their defaults, which the first row pins down.
    ui::ScriptedAnswers answers;
    bool start_box_shown;
    ui::Element element;
    // In "pages and print" several_per_element is left at its default, yet multi is false, because
    // choosing Pages clears and hides that box.
    bool multi, from_start, print;
  } cases[] = {
      {"defaults", {}, true, ui::Element::Paragraphs, true, true, false},
      {"sentences one per revision from cursor",
       {.element = ui::Element::Sentences, .several_per_element = false, .search_from_beginning = false},
       true, ui::Element::Sentences, false, false, false},
      {"pages and print", {.element = ui::Element::Pages, .button = ui::ScriptedAnswers::Button::CreateAndPrint},
       true, ui::Element::Pages, false, true, true},
      // A hidden box cannot be ticked by the user.
      {"box hidden", {.search_from_beginning = true}, false, ui::Element::Paragraphs, true, false, false},
  };
  for (const Case& c : cases) {
    auto impl = std::make_shared<test_support::FakeApplication>();
    ui::FrmRevChoice form{host::Application(impl)};
    // Prepares the form before it is shown: the box is unticked, then hidden with its label. The
    // script asks for a search from the beginning, but from_start must stay false.
    if (!c.start_box_shown) {
      form.chkStartofDocument.SetValue(false);
      form.chkStartofDocument.SetVisible(false);
      form.lblStart.SetVisible(false);
    }
    ui::ScriptedUser user(c.answers);
    user.ShowModal(form);
    const ui::RevisionOptions options(form);
    EXPECT_FALSE(form.Visible()) << c.name;
    EXPECT_EQ(options.Chosen(), c.element) << c.name;
    EXPECT_EQ(options.SeveralPerElement(), c.multi) << c.name;
    EXPECT_EQ(options.SearchFromBeginning(), c.from_start) << c.name;
    EXPECT_EQ(options.PrintAfterCreating(), c.print) << c.name;
    EXPECT_FALSE(impl->visible) << c.name;
  }
}

}  // namespace
