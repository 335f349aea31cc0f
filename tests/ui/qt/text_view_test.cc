// The message window as a Qt window, on a clock the test moves: it closes after its interval,
// Wait lengthens it and sets the title, Close and the close box end it early, and its waits
// block with the remaining time as their time-out.
#define QTEST_QPA_MOUSE_HANDLING
#include <gtest/gtest.h>

#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "qt_app.h"
#include "ui/qt/look.h"
#include "ui/qt/qt_toolkit.h"
#include "ui/qt/text_view.h"
#include "ui/scripted_user.h"

namespace {

// The Qt toolkit on a clock the test moves. Each wait lets the clock's time pass: when the
// next scripted step falls within its time-out, the clock moves to the step, and the step is
// posted to run inside the wait as the user's input would; otherwise the clock moves on by the
// whole time-out and the wait is made with none left. Every wait is recorded.
class SteppedToolkit : public ui::qt::QtToolkit {
 public:
  explicit SteppedToolkit(ui::ManualClock& clock) : clock_(clock) {}
  std::int32_t MsgWaitForMultipleObjects(std::int32_t nCount, const std::intptr_t* pHandles, bool fWaitAll,
                                         std::int32_t dwMilliseconds, std::uint32_t dwWakeMask) override {
    const std::int64_t now = clock_.Elapsed();
    std::int32_t timeout = 0;
    if (!steps.empty() && (dwMilliseconds == ui::INFINITE || steps.front().first <= now + dwMilliseconds)) {
      clock_.Advance(std::max<std::int64_t>(0, steps.front().first - now));
      QTimer::singleShot(0, qApp, steps.front().second);
      steps.pop_front();
      timeout = dwMilliseconds;  // the step wakes it
    } else if (dwMilliseconds == ui::INFINITE) {
      ADD_FAILURE() << "a wait without limit and nothing left to do";
      return ui::WAIT_FAILED;
    } else {
      clock_.Advance(dwMilliseconds);
    }
    const long before = Wakeups();
    const std::int32_t r = QtToolkit::MsgWaitForMultipleObjects(nCount, pHandles, fWaitAll, timeout, dwWakeMask);
    waits.push_back({dwMilliseconds, r, Wakeups() - before});
    return r;
  }
  struct Wait {
    std::int32_t timeout, result;
    long wakeups;
  };
  std::deque<std::pair<std::int64_t, std::function<void()>>> steps;  // ms after the start
  std::vector<Wait> waits;

 private:
  ui::ManualClock& clock_;
};

QWidget* Window() { return qt_test::ShownWindow("frmText"); }

// The message window's form on a stopped clock, shown through the stepped toolkit.
struct MessageShown {
  MessageShown() : clock((qt_test::App(), ui::MakeTm(2001, 12, 21, 14, 5, 9))), toolkit(clock), form(clock, toolkit) {}
  ui::ManualClock clock;
  SteppedToolkit toolkit;
  ui::FrmText form;
};

// Records when the message window is hidden, on the test's clock.
class HideWatch : public QObject {
 public:
  explicit HideWatch(ui::ManualClock& clock) : clock_(clock) { qApp->installEventFilter(this); }
  ~HideWatch() override { qApp->removeEventFilter(this); }
  std::int64_t gone_at = -1;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Hide && o->objectName() == QLatin1String("frmText") && gone_at < 0)
      gone_at = clock_.Elapsed();
    return false;
  }

 private:
  ui::ManualClock& clock_;
};

struct Press {
  std::int64_t at;     // ms after activation
  const char* action;  // "cmdWait", "cmdClose" or "closeBox"
};

struct TimingCase {
  const char* name;
  std::vector<Press> presses;
  std::int64_t gone_at;   // when the window disappeared
  std::int64_t returns;   // when the show returned
  const char* title;
  std::vector<std::int32_t> timeouts;  // of the waits, in order
};

class MessageWindow : public testing::TestWithParam<TimingCase> {};

TEST_P(MessageWindow, ClosesOnTime) {
  const TimingCase& c = GetParam();
  qt_test::App();
  ui::ManualClock clock(ui::MakeTm(2001, 12, 21, 14, 5, 9), 0xFFFFF000u);  // wraps 4096 ms in
  SteppedToolkit toolkit(clock);
  ui::FrmText form(clock, toolkit);
  form.txtText.SetText("3 Revisions found");
  HideWatch hidden(clock);
  for (const Press& p : c.presses) {
    toolkit.steps.emplace_back(p.at, [p] {
      QWidget* w = Window();
      ASSERT_NE(w, nullptr) << p.action << " at " << p.at;
      if (std::string(p.action) == "closeBox")
        w->close();
      else
        QTest::mouseClick(w->findChild<QWidget*>(QString::fromLatin1(p.action)), Qt::LeftButton);
    });
  }
  // The window still stands 1 ms before it should go.
  toolkit.steps.emplace_back(c.gone_at - 1, [] { EXPECT_NE(Window(), nullptr) << "1 ms before the end"; });
  std::stable_sort(toolkit.steps.begin(), toolkit.steps.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  toolkit.ShowModal(form);
  EXPECT_TRUE(toolkit.steps.empty());
  EXPECT_EQ(clock.Elapsed(), c.returns);
  EXPECT_EQ(hidden.gone_at, c.gone_at);
  EXPECT_EQ(form.Caption(), c.title);
  EXPECT_FALSE(form.Loaded());
  EXPECT_EQ(Window(), nullptr);
  // Each wait is given the time left as its time-out and wakes once: for the input posted
  // into it, or at its end.
  std::vector<std::int32_t> all;
  for (const auto& w : toolkit.waits) {
    all.push_back(w.timeout);
    EXPECT_EQ(w.wakeups, 1);
    EXPECT_TRUE(w.result == 0 || w.result == ui::WAIT_TIMEOUT) << w.result;
  }
  EXPECT_EQ(all, c.timeouts);
}

INSTANTIATE_TEST_SUITE_P(
    Presses, MessageWindow,
    testing::Values(
        TimingCase{"NoPress", {}, 2500, 2500, "", {2500, 1, 0}},
        TimingCase{"WaitOnce", {{1000, "cmdWait"}}, 7500, 7500, " (Time left 5s.)", {2500, 1500, 5000, 1}},
        TimingCase{"WaitTwice", {{100, "cmdWait"}, {2400, "cmdWait"}}, 12500, 12500, " (Time left 10s.)",
                   {2500, 2400, 100, 10000, 1}},
        // The second wait's deadline was fixed when it began.
        TimingCase{"WaitDuringTheSecondWait", {{1000, "cmdWait"}, {4000, "cmdWait"}}, 7500, 7500,
                   " (Time left 10s.)", {2500, 1500, 5000, 3500, 1}},
        // Close and the close box: the window goes at once, the show returns when the wait ends.
        TimingCase{"CloseEarly", {{800, "cmdClose"}}, 800, 2500, "", {2500, 1701, 1700, 0}},
        TimingCase{"CloseBoxEarly", {{800, "closeBox"}}, 800, 2500, "", {2500, 1701, 1700, 0}},
        TimingCase{"CloseInTheSecondWait", {{1000, "cmdWait"}, {3000, "cmdClose"}}, 3000, 7500, " (Time left 5s.)",
                   {2500, 1500, 5000, 4501, 4500}}),
    [](const testing::TestParamInfo<TimingCase>& info) { return info.param.name; });

TEST(MessageWindowView, TitleFollowsWaitAtOnce) {
  MessageShown shown;
  auto& [clock, toolkit, form] = shown;
  form.txtText.SetText("Done !!!");
  QStringList titles;
  toolkit.steps.emplace_back(0, [&] {
    QWidget* w = Window();
    ASSERT_NE(w, nullptr);
    titles << w->windowTitle();
    QTest::mouseClick(w->findChild<QWidget*>("cmdWait"), Qt::LeftButton);
    titles << w->windowTitle();
    QTest::mouseClick(w->findChild<QWidget*>("cmdWait"), Qt::LeftButton);
    titles << w->windowTitle();
  });
  toolkit.ShowModal(form);
  EXPECT_EQ(titles, QStringList({"", " (Time left 5s.)", " (Time left 10s.)"}));
}

TEST(MessageWindowView, LayoutTextAndFocus) {
  MessageShown shown;
  auto& [clock, toolkit, form] = shown;
  form.txtText.SetText("No document is open.\rStart again.");
  toolkit.steps.emplace_back(0, [&] {
    QWidget* w = Window();
    ASSERT_NE(w, nullptr);
    const double dpi = w->screen()->logicalDotsPerInch();
    auto px = [dpi](double pt) { return pt * dpi / 72.0; };
    EXPECT_NEAR(w->width(), px(312), 1.0);
    EXPECT_NEAR(w->height(), px(165.75), 1.0);
    EXPECT_EQ(w->palette().color(QPalette::Window), QColor(0, 0, 128));
    EXPECT_TRUE(w->isModal());
    const QRect area = w->screen()->availableGeometry();
    EXPECT_LE(std::abs(w->frameGeometry().center().x() - area.center().x()), 1);
    EXPECT_LE(std::abs(w->frameGeometry().center().y() - area.center().y()), 1);
    const struct {
      const char* name;
      double left, top, width, height;
      QColor bg;
      double size;
      const char* caption;
    } items[] = {
        {"txtText", 18, 6, 270, 109.5, QColor(0, 192, 192), 14.25, nullptr},
        {"cmdClose", 204, 120, 72, 24, QColor(255, 0, 0), 8.25, "&Close"},
        {"cmdWait", 30, 120, 72, 24, QColor(0, 192, 0), 8.25, "&Wait"},
    };
    for (const auto& i : items) {
      SCOPED_TRACE(i.name);
      auto* c = w->findChild<QWidget*>(i.name);
      ASSERT_NE(c, nullptr);
      const QRect g = c->geometry();
      EXPECT_NEAR(g.left(), px(i.left), 1.0);
      EXPECT_NEAR(g.top(), px(i.top), 1.0);
      EXPECT_NEAR(g.left() + g.width(), px(i.left + i.width), 1.0);
      EXPECT_NEAR(g.top() + g.height(), px(i.top + i.height), 1.0);
      EXPECT_EQ(c->font().family(), ui::qt::ResolveFamily("Tahoma"));
      EXPECT_DOUBLE_EQ(c->font().pointSizeF(), i.size);
      if (i.caption != nullptr) {
        EXPECT_EQ(static_cast<QPushButton*>(c)->text(), i.caption);
        EXPECT_EQ(c->palette().color(QPalette::Button), i.bg);
      }
    }
    auto* text = w->findChild<QTextEdit*>("txtText");
    EXPECT_EQ(text->palette().color(QPalette::Base), QColor(0, 192, 192));
    EXPECT_EQ(text->toPlainText(), "No document is open.\nStart again.");
    EXPECT_EQ(text->document()->defaultTextOption().alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    // The caret stands before the first character, nothing selected, and the text box has
    // the focus; Tab goes on in reading order: Wait, then Close.
    EXPECT_EQ(QApplication::focusWidget(), text);
    EXPECT_EQ(text->textCursor().position(), 0);
    EXPECT_FALSE(text->textCursor().hasSelection());
    QTest::keyClick(text, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w->findChild<QWidget*>("cmdWait"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w->findChild<QWidget*>("cmdClose"));
    EXPECT_EQ(w->findChild<QWidget*>("cmdClose")->accessibleName(), "Close");
    EXPECT_EQ(text->accessibleDescription(), "No document is open.\nStart again.");
    text->setFocus();
    // Enter closes nothing; Esc closes the window, as Close does.
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_NE(Window(), nullptr);
    EXPECT_TRUE(form.Visible());
    QTest::keyClick(text, Qt::Key_Escape);
    EXPECT_FALSE(form.Visible());
  });
  toolkit.ShowModal(form);
  EXPECT_EQ(Window(), nullptr);
}

TEST(MessageWindowView, TwoMessagesInARowEachGetAFreshWindow) {
  qt_test::App();
  ui::ManualClock clock(ui::MakeTm(2001, 12, 21, 14, 5, 9));
  SteppedToolkit toolkit(clock);
  ui::Forms forms(toolkit, clock);
  toolkit.steps.emplace_back(0, [&] { QTest::mouseClick(Window()->findChild<QWidget*>("cmdWait"), Qt::LeftButton); });
  forms.frmText().txtText.SetText("first");
  forms.ShowText();
  ASSERT_EQ(clock.Elapsed(), 7500);
  std::vector<QString> seen;
  toolkit.steps.emplace_back(7500, [&] {
    seen.push_back(Window()->windowTitle());
    seen.push_back(Window()->findChild<QTextEdit*>("txtText")->toPlainText());
  });
  const std::int64_t start = clock.Elapsed();
  forms.frmText().txtText.SetText("second");
  forms.ShowText();
  EXPECT_EQ(seen, (std::vector<QString>{"", "second"}));
  EXPECT_EQ(clock.Elapsed() - start, 2500);
}

}  // namespace

namespace {

// Closing the last window by its close box must not end the application's event loops: the
// question asked afterwards still waits for its answer.
TEST(MessageWindowView, TheQuestionStillWaitsAfterTheCloseBox) {
  MessageShown shown;
  auto& [clock, toolkit, form] = shown;
  form.txtText.SetText("first");
  toolkit.steps.emplace_back(100, [] { Window()->close(); });
  toolkit.ShowModal(form);
  bool asked = false;
  QTimer::singleShot(0, [&] {
    auto* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    asked = true;
    QTest::keyClick(box, Qt::Key_Return);
  });
  EXPECT_EQ(toolkit.MsgBox("Go on?", ui::vbYesNo, "Question"), ui::vbYes);
  EXPECT_TRUE(asked);
}

}  // namespace
