// The Qt toolkit's blocking wait and its Yes/No question.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "qt_app.h"
#include "ui/qt/qt_toolkit.h"

namespace {

// Runs `act` on another thread as soon as the GUI thread is about to block in its event loop,
// `times` times: a wait that spins never blocks, so it never sees the act.
class WhenBlocked {
 public:
  // Needs the application to exist, since the event dispatcher comes with it, and must be built on
  // the GUI thread. The thread starts in the body, after all members it uses are initialised.
  WhenBlocked(int times, std::function<void()> act) : act_(std::move(act)), left_(times) {
    connection_ = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                                   [this] {
                                     std::lock_guard lock(mutex_);
                                     // A count and not a flag: a block that happens while act_ is
                                     // still running is kept for the next round.
                                     ++blocked_;
                                     cv_.notify_one();
                                   });
    thread_ = std::thread([this] {
      for (int i = 0; i < left_; ++i) {
        std::unique_lock lock(mutex_);
        // Round i waits for block number i + 1 and goes straight on if that has already happened.
        // stop_ releases the thread when the expected block never comes.
        cv_.wait(lock, [&] { return blocked_ > i || stop_; });
        if (stop_) return;
        // Released before acting, so that the GUI thread, woken by the act, can report its next
        // block without waiting for act_ to finish.
        lock.unlock();
        act_();
      }
    });
  }
  // Disconnects first so that no later block calls into a dying object, then sets stop_ so that
  // join cannot hang. After the join, nothing uses what act_ captured by reference, so those
  // objects must only outlive this one.
  ~WhenBlocked() {
    QObject::disconnect(connection_);
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
      cv_.notify_one();
    }
    thread_.join();
  }

 private:
  std::function<void()> act_;
  int left_;
  std::mutex mutex_;
  std::condition_variable cv_;
  int blocked_ = 0;
  bool stop_ = false;
  QMetaObject::Connection connection_;
  std::thread thread_;
};

// Several passes, because handling one event may post another; leftovers would end the waits under
// test too early.
void Drain() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

TEST(QtToolkitWait, AnIdleWaitWakesOnlyForTheEventThatArrives) {
  qt_test::App();
  ui::qt::QtToolkit toolkit;
  Drain();
  QObject target;
  std::atomic<int> delivered{0};
  class Counter : public QObject {
   public:
    explicit Counter(std::atomic<int>& n) : n_(n) {}
    bool event(QEvent* e) override {
      // Counts on delivery, not on posting, so the total shows that the wait itself dispatched the
      // event.
      if (e->type() == QEvent::User) ++n_;
      return QObject::event(e);
    }
    std::atomic<int>& n_;
  } counter(delivered);
  {
    WhenBlocked poster(1, [&] { QCoreApplication::postEvent(&counter, new QEvent(QEvent::User)); });
    // An hour's time-out: only the event can end this wait.
    const long before = toolkit.Wakeups();
    // Input is reported as the number of handles, one past the last handle index; with no handles
    // that is 0.
    EXPECT_EQ(toolkit.MsgWaitForMultipleObjects(0, nullptr, false, 3600000, ui::QS_OLD_ALLINPUT), 0);
    // Offscreen nothing else happens; an X server may send events of its own.
    if (QGuiApplication::platformName() == "offscreen")
      EXPECT_EQ(toolkit.Wakeups() - before, 1);
    else
      EXPECT_GE(toolkit.Wakeups() - before, 1);
    EXPECT_EQ(delivered.load(), 1);  // handled inside the wait
  }
  {
    // Without limit, likewise.
    WhenBlocked poster(1, [&] { QCoreApplication::postEvent(&counter, new QEvent(QEvent::User)); });
    EXPECT_EQ(toolkit.MsgWaitForMultipleObjects(0, nullptr, false, ui::INFINITE, ui::QS_OLD_ALLINPUT), 0);
    // The counter carries on from the first block, so 2 means exactly one more delivery.
    EXPECT_EQ(delivered.load(), 2);
  }
}

TEST(QtToolkitWait, ZeroTimeOutReturnsAtOnceWhenNothingIsPending) {
  qt_test::App();
  ui::qt::QtToolkit toolkit;
  Drain();
  const long before = toolkit.Wakeups();
  EXPECT_EQ(toolkit.MsgWaitForMultipleObjects(0, nullptr, false, 0, ui::QS_OLD_ALLINPUT), ui::WAIT_TIMEOUT);
  // A wait that returns at once still counts as one wake-up.
  EXPECT_EQ(toolkit.Wakeups() - before, 1);
  // Pending input comes first: it is handled and reported.
  bool ran = false;
  QTimer::singleShot(0, qApp, [&] { ran = true; });
  EXPECT_EQ(toolkit.MsgWaitForMultipleObjects(0, nullptr, false, 0, ui::QS_OLD_ALLINPUT), 0);
  EXPECT_TRUE(ran);
}

TEST(QtToolkitWait, AHandleThatBecomesReadableReturnsItsIndex) {
  qt_test::App();
  ui::qt::QtToolkit toolkit;
  Drain();
  int a[2], b[2];
  ASSERT_EQ(pipe(a), 0);
  ASSERT_EQ(pipe(b), 0);
  // Only the read ends are waited on; b[0] stands at index 1.
  const std::intptr_t handles[] = {a[0], b[0]};
  {
    // Writing to b makes its read end readable, so the wait must give 1. A result of 2 would mean
    // input instead of a handle.
    WhenBlocked writer(1, [&] { ASSERT_EQ(write(b[1], "x", 1), 1); });
    EXPECT_EQ(toolkit.MsgWaitForMultipleObjects(2, handles, false, ui::INFINITE, ui::QS_OLD_ALLINPUT), 1);
  }
  // The third argument asks for all handles together, which the toolkit answers with WAIT_FAILED.
  EXPECT_EQ(toolkit.MsgWaitForMultipleObjects(2, handles, true, 0, ui::QS_OLD_ALLINPUT), ui::WAIT_FAILED);
  for (int fd : {a[0], a[1], b[0], b[1]}) close(fd);
}

// The question: title, text, Yes and No, Yes the default; the answer as the run reads it.
struct QuestionCase {
  const char* name;
  // Runs while MsgBox is blocking and has to close the box, otherwise the call would not return.
  std::function<void(QMessageBox*)> answer;
  std::int32_t result;
};

class Question : public testing::TestWithParam<QuestionCase> {};

TEST_P(Question, AsksAndAnswers) {
  qt_test::App();
  ui::qt::QtToolkit toolkit;
  const std::string title = "You should not have selected this portion of the document ...";
  const std::string prompt =
      "There are no changes/revisions in selected area of the document.  Would you like to search for revisions in "
      "the remaining (i.e. unselected) portion of the document (they are definetely there !) ?";
  // Shows that the box really came up: without it, a MsgBox that returned the right value unasked
  // would pass.
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    seen = true;
    EXPECT_EQ(box->windowTitle().toStdString(), title);
    EXPECT_EQ(box->text().toStdString(), prompt);
    EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
    EXPECT_EQ(box->buttons().size(), 2);
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Yes));
    // Qt may put a mnemonic ampersand into standard button texts, so it is removed before
    // comparing.
    EXPECT_EQ(box->button(QMessageBox::Yes)->text().remove('&'), "Yes");
    EXPECT_EQ(box->button(QMessageBox::No)->text().remove('&'), "No");
    GetParam().answer(box);
  });
  EXPECT_EQ(toolkit.MsgBox(prompt, ui::vbYesNo, title), GetParam().result);
  EXPECT_TRUE(seen);
}

// EnterIsYes sends the key to the box and not to a button, so it also proves that Yes is the
// default. Closing the window counts as No.
INSTANTIATE_TEST_SUITE_P(
    Answers, Question,
    testing::Values(QuestionCase{"EnterIsYes", [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Return); }, ui::vbYes},
                    QuestionCase{"No", [](QMessageBox* b) { QTest::mouseClick(b->button(QMessageBox::No), Qt::LeftButton); },
                                 ui::vbNo},
                    QuestionCase{"Yes", [](QMessageBox* b) { QTest::mouseClick(b->button(QMessageBox::Yes), Qt::LeftButton); },
                                 ui::vbYes},
                    QuestionCase{"CloseBoxIsNo", [](QMessageBox* b) { b->close(); }, ui::vbNo}),
    [](const testing::TestParamInfo<QuestionCase>& info) { return info.param.name; });

}  // namespace

namespace {

// Sets environment variables for one scope and puts the old values back.
class Env {
 public:
  void Set(const char* name, const char* value) {
    // Only the first Set of a name saves the old value, so setting it again still restores what
    // was there before the scope. An empty optional means the variable was unset, which differs
    // from set but empty.
    if (saved_.find(name) == saved_.end()) {
      const char* old = std::getenv(name);
      saved_[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~Env() {
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST(QtToolkitDisplay, OnlyADisplayThatAnswersCounts) {
  // nullptr means unset. The offscreen platform counts as a display even without DISPLAY, while an
  // empty DISPLAY counts as none.
  const struct {
    const char* platform;
    const char* display;
    bool have;
  } cases[] = {
      {nullptr, nullptr, false},
      {"offscreen", nullptr, true},
      // No X server listens there: Qt would end the process on it.
      {nullptr, ":9873", false},
      {nullptr, "", false},
  };
  for (const auto& c : cases) {
    // One Env per row puts the environment back before the next row starts, so the rows do not
    // depend on their order.
    Env env;
    env.Set("QT_QPA_PLATFORM", c.platform);
    env.Set("DISPLAY", c.display);
    EXPECT_EQ(ui::qt::HaveDisplay(), c.have) << (c.platform ? c.platform : "-") << " " << (c.display ? c.display : "-");
  }
}

}  // namespace
