/*
 * Runs the forms as Qt windows and turns Qt's event delivery into the wait results that the
 * message window expects. The options dialog runs in its own modal loop, while the message window
 * is driven by its form, whose waits come back here and pump events. Whatever opens a window ends
 * the progress indication first. `text_view_` is set only while the message window is shown, and
 * the waits use it to redraw that window from its form.
 */
#include "ui/qt/qt_toolkit.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdlib>
#include <vector>

#if MIRABEND_UI_QT_XCB
#include <xcb/xcb.h>
#endif

#include "ui/qt/progress_view.h"
#include "ui/qt/rev_choice_view.h"
#include "ui/qt/text_view.h"

namespace ui::qt {

namespace {

// Sees every event delivered in the GUI thread while a wait blocks, except the wait's own
// timer and notifiers.
class EventWatch : public QObject {
 public:
  explicit EventWatch(std::vector<const QObject*> own) : own_(std::move(own)) {}
  bool delivered = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    bool mine = false;
    for (const QObject* o : own_) mine = mine || o == watched;
    // Without the exclusion, the wait's own timer event would count as input and a time-out would
    // be reported as nCount.
    if (!mine && event->type() != QEvent::None) delivered = true;
    // False lets the event go on to its receiver; the filter only takes note of it.
    return false;
  }

 private:
  std::vector<const QObject*> own_;
};

}  // namespace

QtToolkit::QtToolkit() = default;
QtToolkit::~QtToolkit() { EndProgress(); }

std::int32_t QtToolkit::Ticks() {
  if (clock_ != nullptr) return clock_->GetTickCount();
  static SystemClock machine;
  return machine.GetTickCount();
}

void QtToolkit::Progress(const std::string& what, std::int32_t done, std::int32_t total) {
  const std::int32_t now = Ticks();
  // The first call only records the start, so work that ends within a second never opens a window.
  if (!working_) {
    working_ = true;
    work_started_ = now;
    return;
  }
  // Differences of the wrapping tick count, as the message window's wait takes them.
  const auto since = [now](std::int32_t then) {
    // Unsigned subtraction stays right across the wrap: from 2147483600 to -2147483600 gives 96.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(then));
  };
  if (since(work_started_) < 1000) return;
  if (progress_ && since(last_update_) < 100) return;
  if (!progress_) {
    progress_ = std::make_unique<ProgressView>();
    // Override cursors form a stack, so one is pushed only together with a new window, and
    // EndProgress pops one only when it finds that window.
    QApplication::setOverrideCursor(Qt::BusyCursor);
  }
  last_update_ = now;
  progress_->Show(what, done, total);
  // Paints the window while the work holds the thread; keys and clicks stay queued, so none can
  // start an event procedure in the middle of it.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void QtToolkit::EndProgress() {
  working_ = false;
  if (!progress_) return;
  progress_.reset();
  QApplication::restoreOverrideCursor();
}

void QtToolkit::ShowModal(FrmRevChoice& form) {
  EndProgress();
  RevChoiceView view(form);
  form.Show();
  view.Sync();
  if (form.Visible()) view.exec();
  // The view keeps an event procedure's exception while Qt's loop unwinds; it is thrown again only
  // after exec has returned.
  if (std::exception_ptr failure = view.Failure()) std::rethrow_exception(failure);
}

void QtToolkit::ShowModal(FrmText& form) {
  EndProgress();
  TextView view(form);
  // Declared after `view`, so it is destroyed first: `text_view_` is cleared before the window
  // goes, even when form.Show throws.
  struct Showing {
    TextView*& slot;
    ~Showing() { slot = nullptr; }
  } showing{text_view_ = &view};
  view.show();
  view.activateWindow();
  // The window is on screen and painted before its activation sequence starts to wait.
  QCoreApplication::processEvents();
  form.Show();
  view.Sync();
}

std::int32_t QtToolkit::MsgBox(const std::string& prompt, std::int32_t buttons, const std::string& title) {
  (void)buttons;  // only the Yes/No question is asked
  EndProgress();
  QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(title), QString::fromStdString(prompt),
                  QMessageBox::Yes | QMessageBox::No);
  box.setObjectName(QStringLiteral("msgBox"));
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::Yes);
  box.button(QMessageBox::Yes)->setObjectName(QStringLiteral("yes"));
  box.button(QMessageBox::No)->setObjectName(QStringLiteral("no"));
  return box.exec() == QMessageBox::Yes ? vbYes : vbNo;
}

std::int32_t QtToolkit::MsgWaitForMultipleObjects(std::int32_t nCount, const std::intptr_t* pHandles, bool fWaitAll,
                                                  std::int32_t dwMilliseconds, std::uint32_t) {
  // Waiting for all of one handle is the same as waiting for any, so only larger counts are
  // refused with fWaitAll.
  if (nCount < 0 || (nCount > 0 && pHandles == nullptr) || (fWaitAll && nCount > 1)) return WAIT_FAILED;
  if (text_view_ != nullptr) text_view_->Sync();

  bool timed_out = false;
  std::int32_t signalled = -1;
  QTimer timer;
  timer.setSingleShot(true);
  timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer, &QTimer::timeout, [&] { timed_out = true; });
  std::vector<std::unique_ptr<QSocketNotifier>> notifiers;
  std::vector<const QObject*> own{&timer};
  for (std::int32_t i = 0; i < nCount; ++i) {
    auto n = std::make_unique<QSocketNotifier>(static_cast<qintptr>(pHandles[i]), QSocketNotifier::Read);
    QObject::connect(n.get(), &QSocketNotifier::activated, [&signalled, i] {
      // When several descriptors are ready in one pass, the first notifier to fire decides the
      // index.
      if (signalled < 0) signalled = i;
    });
    own.push_back(n.get());
    notifiers.push_back(std::move(n));
  }
  EventWatch watch(own);
  qApp->installEventFilter(&watch);
  // With INFINITE the timer never starts, so only a descriptor or an event can end the wait.
  if (dwMilliseconds != INFINITE) timer.start(std::max(0, dwMilliseconds));

  std::int32_t result = WAIT_FAILED;
  for (;;) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    ++wakeups_;
    // A descriptor wins over an event, and an event over the time-out. With nCount 2, the second
    // handle gives 1 and an event gives 2, even if the time ran out in the same pass.
    if (signalled >= 0) { result = signalled; break; }
    if (watch.delivered) { result = nCount; break; }
    if (timed_out) { result = WAIT_TIMEOUT; break; }
  }
  qApp->removeEventFilter(&watch);
  // The events just handled may have changed the form, so the window is brought up to date before
  // the caller goes on.
  if (text_view_ != nullptr) text_view_->Sync();
  return result;
}

void QtToolkit::DoEvents() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  if (text_view_ != nullptr) text_view_->Sync();
}

bool HaveDisplay() {
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    // A variable set to an empty string counts as unset.
    return v != nullptr && *v != '\0';
  };
  // A platform named by the user is taken at its word.
  if (set("QT_QPA_PLATFORM")) return true;
  if (!set("DISPLAY")) return false;
#if MIRABEND_UI_QT_XCB
  // Qt ends the process when it cannot reach the X server: try it first.
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  // xcb_connect returns a connection object even on failure, so the error is asked for separately
  // and the object is released either way.
  const bool reached = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return reached;
#else
  return true;
#endif
}

QApplication& EnsureApplication(int& argc, char** argv) {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
  // Never deleted, so the application object is not torn down among the static destructors at
  // exit.
  static QApplication* app = new QApplication(argc, argv);
  // The program has no main window; it ends when the run ends, not when a window closes.
  QApplication::setQuitOnLastWindowClosed(false);
  return *app;
}

}  // namespace ui::qt
