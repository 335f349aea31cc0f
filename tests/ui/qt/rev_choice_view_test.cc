// The options dialog as a Qt window: its widgets against the dialog's tables, and the user's
// mouse and keyboard reaching the form's event procedures.
#define QTEST_QPA_MOUSE_HANDLING
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "qt_app.h"
#include "support/fake_application.h"
#include "ui/qt/look.h"
#include "ui/qt/qt_toolkit.h"
#include "ui/qt/rev_choice_view.h"

namespace {

// The help texts are compared whole, both with what lblC shows and with the accessible
// descriptions, so a change of one character in the dialog's wording has to be made here as well.
const char kHelpPara[] = "Copy the whole paragraphs containing changes/revisions.";
const char kHelpSentence[] = "Copy sentences containing changes/revisions.";
const char kHelpLines[] = "Copy 1 line containing changes/revisions plus one line above and one line below.";
const char kHelpPage[] =
    "Copy the whole pages containing changes/revisions, _BUT DOES NOT_ copy the information about the AUTHOR, "
    "DATE & TIME OF THE CHANGES/REVISIONS !!!";
const char kHelpMulti[] =
    "If the checkbox is selected, should there be several changes/revisions in the selected element of text, all "
    "of them will be copied in one paragraph; if the checkbox is unselected the chosen element of text will copied "
    "several times according to the number of revisions/changes found in such element of text.";
// The two spaces after the full stop belong to the expected text, since the comparisons are exact.
const char kHelpClose[] =
    "If the checkbox is selected, the original document stays opened even after the new document is created.  If "
    "the checkbox is unselected the original document will be automatically closed once the new document is "
    "created.";
const char kHelpStart[] =
    "If the checkbox is selected, the program will search for the changes/revisions from the beginning of the "
    "document.  If the checkbox is unselected the program will search for the changes/revisions from the current "
    "position of the cursor.";
// Only the opening of the long description. It is compared with startsWith, so the text after it
// can change without touching these tests.
const char kDescriptionStart[] = "Mirabend 1.0\nThis program will help you to find, select and save";

// A dialog on the offscreen screen, activated as the run shows it.
struct Dialog {
  // The fake is shared with the form's Application, which lets a test read afterwards what the
  // dialog did to it. The form is shown before the view is built from it. Activating the window
  // and processing the pending events gives the view the focus, which the tests of focusWidget()
  // depend on.
  Dialog() : impl(std::make_shared<test_support::FakeApplication>()), form(host::Application(impl)) {
    qt_test::App();
    form.Show();
    view = std::make_unique<ui::qt::RevChoiceView>(form);
    view->show();
    view->activateWindow();
    QApplication::processEvents();
  }
  // Looks a widget up by object name and by type: a name that exists on another widget class also
  // gives nullptr. The miss is recorded as a failure but does not stop the test, so a caller that
  // wants to stop there has to assert on the result itself, as the layout test does.
  template <class W = QWidget>
  W* Get(const char* name) const {
    auto* w = view->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QString LblC() const { return Get<QLabel>("lblC")->text(); }
  // The order of these three members matters. The form is initialised from impl, and on
  // destruction the view goes first, while the form it was built from still exists.
  std::shared_ptr<test_support::FakeApplication> impl;
  ui::FrmRevChoice form;
  // Held by pointer because the view can be built only in the constructor's body, after the
  // application object exists and the form has been shown.
  std::unique_ptr<ui::qt::RevChoiceView> view;
};

// The dialog's layout: points from the client area's top left (option buttons: from the
// frame's inside), background, font, tab order.
struct Placed {
  const char* name;
  double left, top, width, height;
  // The background, compared with the palette's Window colour; for the three command buttons the
  // Button colour has to be the same.
  int r, g, b;
  const char* font;
  double size;
  bool bold;
};
// Sizes are those of the widgets themselves, not of their visible part: lblC is 294 points wide in
// a client area of 291.75, and it ends at 174 + 114 = 288 points where the window ends at 287.25.
// chkboxPrint is hidden in this state and lies over lblC, yet its place is checked like the
// others.
const Placed kLayout[] = {
    {"lblTodo1", 12, 6, 216, 18, 255, 192, 128, "Times New Roman", 12, true},
    {"frameOptions", 48, 24, 126, 84, 255, 192, 128, "Tahoma", 8.25, false},
    {"optbtPara", 24, 6, 81.75, 18, 255, 192, 128, "Tahoma", 8.25, false},
    {"optbtSentence", 24, 24, 81.75, 18, 255, 192, 128, "Tahoma", 8.25, false},
    {"optbtLines", 24, 42, 96, 18, 255, 192, 128, "Tahoma", 8.25, false},
    {"optbtPage", 24, 60, 81.75, 18, 255, 192, 128, "Tahoma", 8.25, false},
    {"lblTodo3", 24, 114, 168, 18, 255, 192, 128, "Times New Roman", 12, true},
    {"lblMulti", 192, 24, 69.75, 42, 255, 192, 128, "Tahoma", 8.25, false},
    {"chkboxMulti", 261, 24.25, 12, 19.5, 255, 192, 128, "Tahoma", 8.25, false},
    {"lblClose", 192, 72, 69.75, 18, 255, 192, 128, "Tahoma", 8.25, false},
    {"chkboxClose", 261, 72, 12, 11.25, 255, 192, 128, "Tahoma", 8.25, false},
    {"lblStart", 192, 102, 66, 24, 255, 192, 128, "Tahoma", 8.25, false},
    {"chkStartofDocument", 260.25, 102.5, 13.5, 21.75, 255, 192, 128, "Tahoma", 8.25, false},
    {"cmdFind", 6, 132, 60, 30, 0, 255, 255, "Tahoma", 8.25, false},
    {"cmdFindPrint", 84, 132, 96, 30, 0, 255, 255, "Tahoma", 8.25, false},
    {"cmdCancel", 198, 132, 66, 30, 255, 128, 128, "Tahoma", 8.25, false},
    {"lblC", 0, 174, 294, 114, 255, 255, 192, "Tahoma", 8.25, false},
    {"chkboxPrint", 102, 240, 66, 12.75, 255, 192, 128, "Tahoma", 8.25, false},
};

// A point is 1/72 inch, so at 96 dpi the 216 points of lblTodo1 become 288 pixels. The result
// stays fractional, for instance 24.25 points give 32.33, and the comparisons allow one pixel for
// the rounding to whole pixels.
double Px(double points, double dpi) { return points * dpi / 72.0; }

TEST(RevChoiceView, WidgetsStandWhereTheTableSaysToWithinOnePixel) {
  Dialog d;
  const double dpi = d.view->screen()->logicalDotsPerInch();
  ASSERT_GT(dpi, 0);
  // The view has to scale by the same resolution the expected values are computed from, otherwise
  // every position below would be off by the ratio of the two.
  EXPECT_EQ(d.view->Dpi(), dpi);
  EXPECT_NEAR(d.view->width(), Px(291.75, dpi), 1.0);
  EXPECT_NEAR(d.view->height(), Px(287.25, dpi), 1.0);
  EXPECT_EQ(d.view->palette().color(QPalette::Window), QColor(255, 192, 128));
  auto* frame = d.Get<QFrame>("frameOptions");
  for (const Placed& p : kLayout) {
    SCOPED_TRACE(p.name);
    QWidget* w = d.Get(p.name);
    ASSERT_NE(w, nullptr);
    // Origin of the table's coordinates for this widget: zero for a direct child of the view, the
    // inside of the border for an option button in the frame.
    double x0 = 0, y0 = 0;
    if (w->parentWidget() == frame) {
      x0 = frame->x() + frame->contentsRect().x();
      y0 = frame->y() + frame->contentsRect().y();
      // The inside starts right behind the border, with no further margin that would shift the
      // option buttons.
      EXPECT_EQ(frame->contentsRect().x(), frame->frameWidth());
    } else {
      EXPECT_EQ(w->parentWidget(), d.view.get());
    }
    // mapTo brings the frame's children into the view's coordinates, so that one comparison serves
    // both kinds of parent.
    const QRect g(w->mapTo(d.view.get(), QPoint(0, 0)), w->size());
    EXPECT_NEAR(g.left(), x0 + Px(p.left, dpi), 1.0);
    EXPECT_NEAR(g.top(), y0 + Px(p.top, dpi), 1.0);
    // The right and bottom edges are compared instead of width and height, so the allowance
    // applies to where the edge lands. The sum is written out because QRect::right() is left +
    // width - 1, one pixel less.
    EXPECT_NEAR(g.left() + g.width(), x0 + Px(p.left + p.width, dpi), 1.0);
    EXPECT_NEAR(g.top() + g.height(), y0 + Px(p.top + p.height, dpi), 1.0);
    EXPECT_EQ(w->palette().color(QPalette::Window), QColor(p.r, p.g, p.b));
    // A child widget paints its Window colour only with this flag on; without it the palette could
    // be right and the background still not drawn.
    EXPECT_TRUE(w->autoFillBackground());
    // The table names the wanted family, which may not be installed, so it goes through the same
    // resolution as the view's fonts.
    EXPECT_EQ(w->font().family(), ui::qt::ResolveFamily(p.font));
    EXPECT_DOUBLE_EQ(w->font().pointSizeF(), p.size);
    EXPECT_EQ(w->font().bold(), p.bold);
  }
  // Buttons are drawn in their button colour.
  for (const char* name : {"cmdFind", "cmdFindPrint", "cmdCancel"})
    EXPECT_EQ(d.Get(name)->palette().color(QPalette::Button), d.Get(name)->palette().color(QPalette::Window)) << name;
}

TEST(RevChoiceView, FontsAreTahomaOrWhatFontconfigOffersInItsPlace) {
  qt_test::App();
  const QString tahoma = ui::qt::ResolveFamily("Tahoma");
  const QStringList installed = QFontDatabase::families();
  // What is expected depends on the machine: Tahoma itself where it is installed, else Liberation
  // Sans, and where neither exists only that some family is named.
  if (installed.contains("Tahoma", Qt::CaseInsensitive))
    EXPECT_EQ(tahoma, "Tahoma");
  else if (installed.contains("Liberation Sans"))
    EXPECT_EQ(tahoma, "Liberation Sans");
  else
    EXPECT_FALSE(tahoma.isEmpty());
  // The family Qt draws with is the one resolved, not a further substitute.
  QFont font = ui::qt::MakeFont({"Tahoma", 8.25, false});
  // QFontInfo reports the font actually matched, while QFont would merely repeat the family that
  // was asked for.
  EXPECT_EQ(QFontInfo(font).family(), tahoma);
  EXPECT_DOUBLE_EQ(font.pointSizeF(), 8.25);
  const QFont bold = ui::qt::MakeFont({"Times New Roman", 12, true});
  EXPECT_TRUE(QFontInfo(bold).bold());
  EXPECT_EQ(QFontInfo(bold).family(), ui::qt::ResolveFamily("Times New Roman"));
}

TEST(RevChoiceView, TitleCaptionsAndAcceleratorsAfterActivation) {
  Dialog d;
  EXPECT_EQ(d.view->windowTitle(), "Mirabend 1.0");
  EXPECT_TRUE(d.view->isModal());
  const struct {
    const char* name;
    const char* text;  // as Qt holds it: & before the underlined letter
  } captions[] = {
      {"optbtPara", "&Paragraphs"}, {"optbtSentence", "&Sentences"}, {"optbtLines", "3 &lines"},
      {"optbtPage", "P&ages"},      {"cmdFind", "&Create"},          {"cmdFindPrint", "C&reate and printout"},
      {"cmdCancel", "Canc&el"},     {"chkboxMulti", ""},             {"chkboxClose", ""},
      {"chkStartofDocument", ""},   {"chkboxPrint", ""},
  };
  // The boxes have empty captions; their wording and their underlined letters stand in the labels
  // beside them.
  for (const auto& c : captions) EXPECT_EQ(d.Get<QAbstractButton>(c.name)->text(), c.text) << c.name;
  const struct {
    const char* name;
    const char* text;
  } labels[] = {
      {"lblTodo1", "Create new document containing:"},
      {"lblTodo3", "with changes/revisions."},
      {"lblMulti", "P&ut several changes/revisions into one element of text."},
      {"lblClose", "Cl&ose the original"},
      {"lblStart", "Search from the &beginning"},
  };
  // The labels take no focus themselves, which keeps them out of the tab order although three of
  // them carry a letter.
  for (const auto& l : labels) {
    auto* label = d.Get<QLabel>(l.name);
    EXPECT_EQ(label->text(), l.text) << l.name;
    EXPECT_TRUE(label->wordWrap()) << l.name;
    EXPECT_EQ(label->focusPolicy(), Qt::NoFocus) << l.name;
  }
  EXPECT_TRUE(d.LblC().startsWith(kDescriptionStart)) << d.LblC().toStdString();
  EXPECT_TRUE(d.LblC().endsWith("Good luck."));
  EXPECT_TRUE(d.Get<QLabel>("lblC")->alignment() & Qt::AlignHCenter);
  EXPECT_TRUE(d.Get<QLabel>("lblTodo3")->alignment() & Qt::AlignHCenter);
  // Initial values and visibility.
  EXPECT_TRUE(d.Get<QRadioButton>("optbtPara")->isChecked());
  for (const char* name : {"chkboxMulti", "chkboxClose", "chkStartofDocument"}) {
    EXPECT_TRUE(d.Get<QCheckBox>(name)->isChecked()) << name;
    EXPECT_TRUE(d.Get(name)->isVisible()) << name;
  }
  // The print box is not shown to the user. It carries the choice made by Create and printout and
  // therefore has to start unticked.
  EXPECT_FALSE(d.Get("chkboxPrint")->isVisible());
  EXPECT_FALSE(d.Get<QCheckBox>("chkboxPrint")->isChecked());
  // Being the default button is what lets Enter create the document while the focus is on another
  // control.
  EXPECT_TRUE(d.Get<QPushButton>("cmdFind")->isDefault());
  // The first tab stop, inside the frame, holds the focus.
  EXPECT_EQ(QApplication::focusWidget(), d.Get("optbtPara"));
}

TEST(RevChoiceView, TabOrderIsTheReadingOrder) {
  Dialog d;
  // Collects the named tab stops by walking Qt's focus chain, which is a ring, from the first
  // option button round to itself.
  std::vector<std::string> chain;
  QWidget* w = d.Get("optbtPara");
  // The walk normally ends on coming back to the first button; the limit of 40 ends it even if the
  // chain does not lead back there.
  for (int i = 0; i < 40 && w != nullptr; ++i) {
    // Unchecked buttons of an option group are no tab stops (Tab enters the group at its
    // checked button); they keep their place in the chain.
    const bool stop = (w->focusPolicy() & Qt::TabFocus) || qobject_cast<QRadioButton*>(w) != nullptr;
    // Unnamed widgets are left out, so helpers inside the dialog do not disturb the comparison.
    if (stop && !w->objectName().isEmpty() && w->window() == d.view.get())
      chain.push_back(w->objectName().toStdString());
    w = w->nextInFocusChain();
    if (w == d.Get("optbtPara")) break;
  }
  // chkboxPrint is expected at the end although it is hidden: a hidden widget keeps its place in
  // the chain, and Tab passes over it.
  const std::vector<std::string> want = {"optbtPara",   "optbtSentence", "optbtLines",         "optbtPage",
                                         "chkboxMulti", "chkboxClose",   "chkStartofDocument", "cmdFind",
                                         "cmdFindPrint", "cmdCancel",    "chkboxPrint"};
  EXPECT_EQ(chain, want);
  // Tab from the options goes on to the boxes beside them, and from the last box to the buttons;
  // each stop reached by Tab shows its help text.
  QTest::keyClick(d.Get("optbtPara"), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), d.Get("chkboxMulti"));
  EXPECT_EQ(d.LblC(), kHelpMulti);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(d.LblC(), kHelpClose);
  // Goes straight to the last box, since the step from the boxes to the buttons is what is checked
  // next.
  d.Get("chkStartofDocument")->setFocus();
  QTest::keyClick(d.Get("chkStartofDocument"), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), d.Get("cmdFind"));
  EXPECT_EQ(d.LblC(), "Creates the new document.");
  // Going backwards has to show the help too: Shift+Tab from cmdFind returns to the start box and
  // its text.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  EXPECT_EQ(d.LblC(), kHelpStart);
}

TEST(RevChoiceView, EveryControlTheKeyboardReachesHasANameAndADescription) {
  Dialog d;
  // The accessible names are the captions without the & marks. A box has no caption, so its name
  // is its label's wording: "Cl&ose the original" becomes "Close the original". The descriptions
  // equal the help texts a mouse user sees in lblC.
  const struct {
    const char* name;
    const char* accessible;
    const char* description;
  } controls[] = {
      {"optbtPara", "Paragraphs", kHelpPara},
      {"optbtSentence", "Sentences", kHelpSentence},
      {"optbtLines", "3 lines", kHelpLines},
      {"optbtPage", "Pages", kHelpPage},
      {"chkboxMulti", "Put several changes/revisions into one element of text.", kHelpMulti},
      {"chkboxClose", "Close the original", kHelpClose},
      {"chkStartofDocument", "Search from the beginning", kHelpStart},
      {"cmdFind", "Create", "Creates the new document."},
      {"cmdFindPrint", "Create and printout", "Creates and prints out the new document."},
      {"cmdCancel", "Cancel", "Terminate the program."},
  };
  for (const auto& c : controls) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(d.Get(c.name)->accessibleName(), c.accessible);
    EXPECT_EQ(d.Get(c.name)->accessibleDescription(), c.description);
  }
}

TEST(RevChoiceView, CentredOnTheScreen) {
  Dialog d;
  const QRect area = d.view->screen()->availableGeometry();
  const QPoint centre = d.view->frameGeometry().center();
  // One pixel is allowed because the centre of an even width falls between two pixels and is
  // rounded.
  EXPECT_LE(std::abs(centre.x() - area.center().x()), 1);
  EXPECT_LE(std::abs(centre.y() - area.center().y()), 1);
}

// A mouse move over each control puts its help text into lblC; moves over the other parts
// leave the last text standing.
TEST(RevChoiceView, MouseMovesShowTheHelpTexts) {
  // The order of the rows matters: a row with nullptr checks that the text of the row before it
  // survives. lblTodo1 comes after optbtPara, so kHelpPara must still stand there.
  const struct {
    const char* control;
    const char* help;  // nullptr: lblC keeps the text it had
  } moves[] = {
      {"optbtPara", kHelpPara},   {"lblTodo1", nullptr},        {"optbtSentence", kHelpSentence},
      {"frameOptions", nullptr},  {"optbtLines", kHelpLines},   {"optbtPage", kHelpPage},
      {"lblTodo3", nullptr},      {"chkboxMulti", kHelpMulti},  {"cmdFind", "Creates the new document."},
      {"lblMulti", kHelpMulti},   {"chkboxClose", kHelpClose},  {"cmdFindPrint", "Creates and prints out the new document."},
      {"lblClose", kHelpClose},   {"chkStartofDocument", kHelpStart}, {"cmdCancel", "Terminate the program."},
      {"lblStart", kHelpStart},   {"lblC", nullptr},
  };
  Dialog d;
  QString last = d.LblC();
  for (const auto& m : moves) {
    QWidget* w = d.Get(m.control);
    // The frame's empty area: its top left corner, inside the border.
    const QPoint at = std::string(m.control) == "frameOptions" ? QPoint(4, 4) : w->rect().center();
    QTest::mouseMove(w, at);
    const QString want = m.help != nullptr ? QString::fromUtf8(m.help) : last;
    EXPECT_EQ(d.LblC(), want) << "over " << m.control;
    // Taken from what lblC really shows, so a wrong text in one row does not make the following
    // nullptr row fail as well.
    last = d.LblC();
  }
  // Moving over the buttons must not set off their actions; Create, for one, would have hidden the
  // application.
  EXPECT_TRUE(d.impl->visible);
}

TEST(RevChoiceView, AClickOnTheFormsEmptyAreaRestoresTheDescription) {
  Dialog d;
  QTest::mouseMove(d.Get("cmdCancel"));
  ASSERT_EQ(d.LblC(), "Terminate the program.");
  // Between the buttons and lblC.
  const QPoint empty(ui::qt::ToPixels(150, d.view->Dpi()), ui::qt::ToPixels(168, d.view->Dpi()));
  // Makes sure the point is bare form. The buttons end at 132 + 30 = 162 points and lblC starts at
  // 174, so 168 lies between them; a changed layout would stop the test here instead of clicking
  // some control.
  ASSERT_EQ(d.view->childAt(empty), nullptr);
  // The move alone must leave the text as it is, which shows that the description comes back
  // through the click.
  QTest::mouseMove(d.view.get(), empty);
  EXPECT_EQ(d.LblC(), "Terminate the program.");
  QTest::mouseClick(d.view.get(), Qt::LeftButton, {}, empty);
  EXPECT_TRUE(d.LblC().startsWith(kDescriptionStart));
  // A click on a label is the label's: the form's procedure does not run.
  QTest::mouseMove(d.Get("cmdCancel"));
  QTest::mouseClick(d.Get("lblTodo1"), Qt::LeftButton);
  EXPECT_EQ(d.LblC(), "Terminate the program.");
}

// Follows the rule between the chosen element and the box for several changes. The widget and the
// form's control are both checked, because the view has to keep the two in step in both
// directions: a click reaches the form, and a value set by the form reaches the widget.
TEST(RevChoiceView, PagesHidesAndClearsTheSeveralBoxAnotherElementBringsItBackTicked) {
  Dialog d;
  auto* multi = d.Get<QCheckBox>("chkboxMulti");
  QTest::mouseClick(d.Get("optbtPage"), Qt::LeftButton);
  EXPECT_TRUE(d.Get<QRadioButton>("optbtPage")->isChecked());
  EXPECT_FALSE(d.Get<QRadioButton>("optbtPara")->isChecked());
  EXPECT_FALSE(multi->isVisible());
  EXPECT_FALSE(d.Get("lblMulti")->isVisible());
  EXPECT_FALSE(multi->isChecked());
  EXPECT_FALSE(d.form.chkboxMulti.Value());
  EXPECT_EQ(d.LblC(), kHelpPage);  // the button's own text is the one left standing

  QTest::mouseClick(d.Get("optbtSentence"), Qt::LeftButton);
  EXPECT_TRUE(multi->isVisible());
  EXPECT_TRUE(d.Get("lblMulti")->isVisible());
  EXPECT_TRUE(multi->isChecked());
  EXPECT_EQ(d.LblC(), kHelpSentence);

  // Cleared by the user, ticked again by the next element.
  QTest::mouseClick(multi, Qt::LeftButton);
  EXPECT_FALSE(multi->isChecked());
  EXPECT_FALSE(d.form.chkboxMulti.Value());
  EXPECT_EQ(d.LblC(), kHelpMulti);
  QTest::mouseClick(d.Get("optbtLines"), Qt::LeftButton);
  EXPECT_TRUE(multi->isChecked());
  EXPECT_TRUE(d.form.chkboxMulti.Value());
  EXPECT_EQ(d.LblC(), kHelpLines);

  // A click on the frame's empty area runs the element rule alone.
  QTest::mouseClick(multi, Qt::LeftButton);
  ASSERT_FALSE(multi->isChecked());
  // The click on the box left kHelpMulti standing. Another text is put into lblC first, so that
  // finding kHelpMulti again below proves something.
  QTest::mouseMove(d.Get("cmdFind"));
  QTest::mouseClick(d.Get("frameOptions"), Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_TRUE(multi->isChecked());
  // The frame has no help of its own; the text comes from the box being ticked again. With an
  // option button the button's text replaces it, as the checks above show.
  EXPECT_EQ(d.LblC(), kHelpMulti);
  EXPECT_TRUE(d.Get<QRadioButton>("optbtLines")->isChecked());
}

TEST(RevChoiceView, ChangingABoxShowsItsHelp) {
  const struct {
    const char* box;
    const char* help;
  } boxes[] = {{"chkboxClose", kHelpClose}, {"chkStartofDocument", kHelpStart}, {"chkboxMulti", kHelpMulti}};
  // Each box gets a new dialog, in which it starts ticked, so a single press of Space has to
  // untick it. The mouse move first puts a different text into lblC.
  for (const auto& b : boxes) {
    Dialog d;
    QTest::mouseMove(d.Get("cmdFind"));
    // Space on the focused box, as a keyboard user changes it.
    d.Get(b.box)->setFocus();
    QTest::keyClick(d.Get(b.box), Qt::Key_Space);
    EXPECT_FALSE(d.Get<QCheckBox>(b.box)->isChecked()) << b.box;
    // The form's control is looked up by the same name as the widget. The cast holds because the
    // table lists check boxes only.
    EXPECT_FALSE(static_cast<ui::CheckBox*>(d.form.Find(b.box))->Value()) << b.box;
    EXPECT_EQ(d.LblC(), b.help) << b.box;
  }
}

TEST(RevChoiceView, StartBoxHiddenByTheRunStaysHidden) {
  qt_test::App();
  auto impl = std::make_shared<test_support::FakeApplication>();
  // Built by hand instead of through Dialog, which shows the form in its constructor: here the
  // values have to be set before the form is shown and the view is made.
  ui::FrmRevChoice form{host::Application(impl)};
  form.chkStartofDocument.SetValue(false);
  form.chkStartofDocument.SetVisible(false);
  form.lblStart.SetVisible(false);
  form.Show();
  ui::qt::RevChoiceView view(form);
  view.show();
  QApplication::processEvents();
  EXPECT_FALSE(view.Widget("chkStartofDocument")->isVisible());
  EXPECT_FALSE(view.Widget("lblStart")->isVisible());
  EXPECT_FALSE(static_cast<QCheckBox*>(view.Widget("chkStartofDocument"))->isChecked());
  // The counter-check: a box that was not hidden is still shown.
  EXPECT_TRUE(view.Widget("chkboxClose")->isVisible());
}

// Alt + letter, as a keyboard user reaches each control. A letter of one control presses it;
// the shared p moves the focus between Paragraphs and Create and printout.
TEST(RevChoiceView, AltLettersReachTheirControls) {
  const struct {
    Qt::Key key;
    const char* focus;
    const char* chosen;  // the option button on afterwards
  } keys[] = {
      {Qt::Key_S, "optbtSentence", "optbtSentence"},
      {Qt::Key_L, "optbtLines", "optbtLines"},
      {Qt::Key_A, "optbtPage", "optbtPage"},
  };
  for (const auto& k : keys) {
    Dialog d;
    // The key goes to the window and not to the control, so it reaches its target only as a
    // shortcut.
    QTest::keyClick(d.view.get(), k.key, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), d.Get(k.focus)) << k.focus;
    EXPECT_TRUE(d.Get<QRadioButton>(k.chosen)->isChecked()) << k.chosen;
    EXPECT_TRUE(static_cast<ui::OptionButton*>(d.form.Find(k.chosen))->Value()) << k.chosen;
    EXPECT_TRUE(d.view->isVisible());
  }
  {
    // Each letter is one control's: Alt+P chooses Paragraphs again after Pages.
    Dialog d;
    // Paragraphs is on from the start, so another element is chosen first; otherwise Alt+P would
    // change nothing that could be seen.
    QTest::mouseClick(d.Get("optbtPage"), Qt::LeftButton);
    QTest::keyClick(d.view.get(), Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), d.Get("optbtPara"));
    EXPECT_TRUE(d.form.optbtPara.Value());
    // An unticked print box and a window still open show that Create and printout was not pressed
    // by this letter.
    EXPECT_FALSE(d.form.chkboxPrint.Value());
    EXPECT_TRUE(d.view->isVisible());
  }
  {
    // A box's letter stands in its label and toggles the box.
    const struct {
      Qt::Key key;
      const char* box;
      const char* help;
    } boxes[] = {
        {Qt::Key_U, "chkboxMulti", kHelpMulti},
        {Qt::Key_O, "chkboxClose", kHelpClose},
        {Qt::Key_B, "chkStartofDocument", kHelpStart},
    };
    for (const auto& b : boxes) {
      Dialog d;
      QTest::keyClick(d.view.get(), b.key, Qt::AltModifier);
      EXPECT_EQ(QApplication::focusWidget(), d.Get(b.box)) << b.box;
      // The boxes start ticked, so one toggle leaves them off, in the widget and in the form.
      EXPECT_FALSE(d.Get<QCheckBox>(b.box)->isChecked()) << b.box;
      EXPECT_FALSE(static_cast<ui::CheckBox*>(d.form.Find(b.box))->Value()) << b.box;
      EXPECT_EQ(d.LblC(), b.help) << b.box;
    }
  }
  {
    Dialog d;
    QTest::keyClick(d.view.get(), Qt::Key_R, Qt::AltModifier);
    EXPECT_TRUE(d.view->Finished());
    // The ticked box is all that tells this button from Create afterwards; the options read it as
    // PrintAfterCreating().
    EXPECT_TRUE(d.form.chkboxPrint.Value());
    EXPECT_EQ(d.view->Failure(), nullptr);
  }
  {
    Dialog d;
    QTest::keyClick(d.view.get(), Qt::Key_C, Qt::AltModifier);
    EXPECT_TRUE(d.view->Finished());
    EXPECT_FALSE(d.form.Visible());
    // Create hides the application along with the form.
    EXPECT_FALSE(d.impl->visible);
    EXPECT_EQ(d.view->Failure(), nullptr);
  }
  {
    Dialog d;
    QTest::keyClick(d.view.get(), Qt::Key_E, Qt::AltModifier);
    EXPECT_TRUE(d.view->Finished());
    // Cancel also finishes the view but leaves a failure in it, whereas Create leaves none. In the
    // modal show the same button comes out as ui::EndProgram.
    EXPECT_NE(d.view->Failure(), nullptr);
    EXPECT_TRUE(d.form.EndRequested());
  }
}

TEST(RevChoiceView, EscCancelsEnterCreates) {
  {
    Dialog d;
    QTest::keyClick(d.view.get(), Qt::Key_Escape);
    EXPECT_TRUE(d.view->Finished());
    EXPECT_NE(d.view->Failure(), nullptr);
    EXPECT_TRUE(d.form.EndRequested());
  }
  Dialog d;
  // The focus is on an option button, so Enter has to reach the default button from there.
  d.Get("optbtPara")->setFocus();
  QTest::keyClick(d.Get("optbtPara"), Qt::Key_Return);
  EXPECT_TRUE(d.view->Finished());
  EXPECT_FALSE(d.form.Visible());
  EXPECT_EQ(d.view->Failure(), nullptr);
}

// The modal show, as the run calls it: the user's action runs inside the dialog's loop.
struct ModalCase {
  // Becomes the last part of the test's name, so it has to be unique in the suite and made of
  // letters, digits or underscores.
  const char* name;
  std::function<void(QWidget* dialog)> act;
  // True when ShowModal is expected to throw ui::EndProgram instead of returning.
  bool ends_program;
  // Looked at only when the show returns, because no options are read after the program has ended.
  bool print;
};

class ModalShow : public testing::TestWithParam<ModalCase> {};

TEST_P(ModalShow, ReturnsOrEndsTheProgram) {
  const ModalCase& c = GetParam();
  qt_test::App();
  auto impl = std::make_shared<test_support::FakeApplication>();
  ui::FrmRevChoice form{host::Application(impl)};
  ui::qt::QtToolkit toolkit;
  bool acted = false;
  // Queued before the show because ShowModal does not return until the dialog is done; the timer
  // fires once the dialog's own loop is running. Capturing by reference is sound, as the locals
  // outlive that call.
  QTimer::singleShot(0, [&] {
    QWidget* dialog = qt_test::ShownWindow("frmRevChoice");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), dialog);
    // Choices made before the button: they are what the run reads afterwards.
    QTest::mouseClick(dialog->findChild<QWidget*>("optbtSentence"), Qt::LeftButton);
    // The box starts ticked, so this click turns it off and CloseOriginal() has to be false below.
    // The other boxes keep their initial ticks.
    QTest::mouseClick(dialog->findChild<QWidget*>("chkboxClose"), Qt::LeftButton);
    acted = true;
    c.act(dialog);
  });
  bool ended = false;
  try {
    toolkit.ShowModal(form);
  } catch (const ui::EndProgram&) {
    ended = true;
  }
  // Guards against a show that comes back without the user's part having run, which would make the
  // checks below meaningless.
  EXPECT_TRUE(acted);
  EXPECT_EQ(ended, c.ends_program);
  EXPECT_EQ(qt_test::ShownWindow("frmRevChoice"), nullptr);
  EXPECT_FALSE(form.Visible());
  EXPECT_EQ(impl->refreshes, 1);
  // Word is hidden by Create and left visible by Cancel.
  EXPECT_EQ(impl->visible, c.ends_program);
  if (!c.ends_program) {
    // After Create the form stays loaded, since the options are read from its controls; ending the
    // program unloads it.
    EXPECT_TRUE(form.Loaded());
    const ui::RevisionOptions options(form);
    EXPECT_EQ(options.Chosen(), ui::Element::Sentences);
    EXPECT_FALSE(options.CloseOriginal());
    EXPECT_TRUE(options.SeveralPerElement());
    EXPECT_TRUE(options.SearchFromBeginning());
    EXPECT_EQ(options.PrintAfterCreating(), c.print);
  } else {
    EXPECT_FALSE(form.Loaded());
  }
}

// The dialog has to be open and contain the named widget; nothing is checked here.
void Click(QWidget* dialog, const char* name) { QTest::mouseClick(dialog->findChild<QWidget*>(name), Qt::LeftButton); }

// Closing the window by its close box has to count as Cancel, not as Create with the choices made
// so far.
INSTANTIATE_TEST_SUITE_P(
    Buttons, ModalShow,
    testing::Values(ModalCase{"Create", [](QWidget* d) { Click(d, "cmdFind"); }, false, false},
                    ModalCase{"CreateAndPrintout", [](QWidget* d) { Click(d, "cmdFindPrint"); }, false, true},
                    ModalCase{"Cancel", [](QWidget* d) { Click(d, "cmdCancel"); }, true, false},
                    ModalCase{"CloseBox", [](QWidget* d) { d->close(); }, true, false}),
    [](const testing::TestParamInfo<ModalCase>& info) { return info.param.name; });

TEST(RevChoiceView, AFailingWordCallOfCreatePassesOutOfTheShow) {
  qt_test::App();
  auto impl = std::make_shared<test_support::FakeApplication>();
  // Makes the fake's refresh fail, which Create runs into.
  impl->fail_refresh = true;
  ui::FrmRevChoice form{host::Application(impl)};
  ui::qt::QtToolkit toolkit;
  QTimer::singleShot(0, [] { Click(qt_test::ShownWindow("frmRevChoice"), "cmdFind"); });
  // The error arises in a click handled inside the dialog's loop, and still has to reach the
  // caller of ShowModal with its own type, with the window gone.
  EXPECT_THROW(toolkit.ShowModal(form), host::Error);
  EXPECT_EQ(qt_test::ShownWindow("frmRevChoice"), nullptr);
}

}  // namespace
