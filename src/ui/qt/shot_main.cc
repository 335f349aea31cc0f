// Renders the options dialog, the message window and the question on the current display,
// writes each as a PNG, prints every control's geometry in points and in pixels, and measures
// how often the message window's wait wakes while it stands idle.
//
//   mirabend-dialog-shot OUTDIR

#include <sys/resource.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

#include "host/host.h"
#include "ui/qt/look.h"
#include "ui/qt/qt_toolkit.h"
#include "ui/qt/progress_view.h"
#include "ui/qt/rev_choice_view.h"
#include "ui/qt/text_view.h"

namespace {

void Settle(QWidget& w) {
  QElapsedTimer t;
  t.start();
  while ((w.windowHandle() == nullptr || !w.windowHandle()->isExposed()) && t.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
}

// The window's client area as the screen shows it.
bool Shoot(QWidget& w, const QString& path) {
  QScreen* screen = w.screen();
  const QPoint origin = w.mapToGlobal(QPoint(0, 0));
  QPixmap shot = screen->grabWindow(0, origin.x(), origin.y(), w.width(), w.height());
  if (shot.isNull()) shot = w.grab();
  const bool ok = shot.save(path);
  std::printf("%s %s (%dx%d)\n", ok ? "wrote" : "FAILED to write", qPrintable(path), shot.width(), shot.height());
  return ok;
}

// Each control's place in points and in pixels, and how far its farthest edge lies from the
// exact place (points * dpi / 72) in the window's client area.
bool PrintGeometry(const char* form, const QWidget& window, double dpi, const std::vector<ui::Control*>& controls,
                   const std::function<QWidget*(const std::string&)>& widget) {
  std::printf("%s: client %dx%d px at %.2f dpi; font %s\n", form, window.width(), window.height(), dpi,
              qPrintable(window.font().family()));
  bool ok = true;
  const QWidget* frame = widget("frameOptions");
  for (const ui::Control* c : controls) {
    const QWidget* w = widget(c->Name());
    if (w == nullptr) continue;
    const QRect r(w->mapTo(&window, QPoint(0, 0)), w->size());
    double x0 = 0, y0 = 0;
    if (!c->parent.empty() && frame != nullptr) {
      x0 = frame->x() + frame->contentsRect().x();
      y0 = frame->y() + frame->contentsRect().y();
    }
    const double k = dpi / 72.0;
    const double off = std::max({std::abs(r.left() - (x0 + c->geometry.left * k)),
                                 std::abs(r.top() - (y0 + c->geometry.top * k)),
                                 std::abs(r.left() + r.width() - (x0 + (c->geometry.left + c->geometry.width) * k)),
                                 std::abs(r.top() + r.height() - (y0 + (c->geometry.top + c->geometry.height) * k))});
    ok = ok && off <= 1.0;
    std::printf("  %-20s pt %7.2f %7.2f %7.2f %7.2f  px %4d %4d %4d %4d  edges within %.2f px  %s  %s %.2fpt%s\n",
                c->Name().c_str(), c->geometry.left, c->geometry.top, c->geometry.width, c->geometry.height, r.x(),
                r.y(), r.width(), r.height(), off, w->isVisible() ? "shown " : "hidden",
                qPrintable(w->fontInfo().family()), w->font().pointSizeF(), w->font().bold() ? " bold" : "");
  }
  return ok;
}

// The Qt toolkit, noting every wait it makes: time-out, result, wake-ups.
class NotingToolkit : public ui::qt::QtToolkit {
 public:
  std::int32_t MsgWaitForMultipleObjects(std::int32_t nCount, const std::intptr_t* pHandles, bool fWaitAll,
                                         std::int32_t dwMilliseconds, std::uint32_t dwWakeMask) override {
    const long before = Wakeups();
    const std::int32_t r = QtToolkit::MsgWaitForMultipleObjects(nCount, pHandles, fWaitAll, dwMilliseconds, dwWakeMask);
    std::printf("  wait %5d ms -> %s after %ld wake-up(s)\n", dwMilliseconds, r == ui::WAIT_TIMEOUT ? "time-out" : "input",
                Wakeups() - before);
    return r;
  }
};

double CpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec * 1000.0 + u.ru_utime.tv_usec / 1000.0 + u.ru_stime.tv_sec * 1000.0 +
         u.ru_stime.tv_usec / 1000.0;
}

// The choice dialog as it opens, then with Pages chosen. No word processor behind the dialog: the
// tool only draws it. Create or Cancel pressed on the screen would fail their call to it, and
// the view keeps that failure.
bool ShootChoiceDialog(const QString& out) {
  bool ok = true;
  ui::FrmRevChoice form{host::Application()};
  form.Show();
  ui::qt::RevChoiceView view(form);
  view.show();
  Settle(view);
  ok = PrintGeometry("frmRevChoice", view, view.Dpi(), form.All(), [&](const std::string& n) { return view.Widget(n); }) && ok;
  ok = Shoot(view, out + "/frmRevChoice.png") && ok;
  // Pages chosen: the several-per-element box and its label are gone, the page help shows.
  static_cast<QAbstractButton*>(view.Widget("optbtPage"))->click();
  Settle(view);
  ok = Shoot(view, out + "/frmRevChoice-pages.png") && ok;
  return ok;
}

// The message window: the final message alone, with the result it names, and with a result
// that could not be written.
bool ShootMessages(const QString& out) {
  bool ok = true;
  const struct {
    const char* file;
    const char* text;
  } messages[] = {
      {"frmText", "3 Revisions found"},
      {"frmText-result", "21 Revisions found\rResult: /home/reviewer/Contracts/services-agreement - revisions.docx"},
      {"frmText-failed",
       "21 Revisions found\rThe result could not be written: /media/usb/services-agreement - revisions.docx: "
       "Read-only file system"},
  };
  for (const auto& m : messages) {
    ui::SystemClock clock;
    NotingToolkit toolkit;
    ui::FrmText form(clock, toolkit);
    form.txtText.SetText(m.text);
    const std::string name = m.file;
    QTimer::singleShot(1200, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* view = qobject_cast<ui::qt::TextView*>(w);
        if (view == nullptr || !view->isVisible()) continue;
        if (name == "frmText")
          ok = PrintGeometry("frmText", *view, view->Dpi(), form.All(), [&](const std::string& n) { return view->Widget(n); }) && ok;
        ok = Shoot(*view, out + "/" + QString::fromStdString(name) + ".png") && ok;
      }
    });
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = CpuMs();
    const long wakeups0 = toolkit.Wakeups();
    toolkit.ShowModal(form);
    std::printf("%s: shown for %lld ms; the wait woke %ld times; %.1f ms of CPU\n", m.file,
                static_cast<long long>(wall.elapsed()), toolkit.Wakeups() - wakeups0, CpuMs() - cpu0);
  }
  return ok;
}

// A long run's progress, as it stands a second into the walk.
bool ShootProgress(const QString& out) {
  ui::qt::ProgressView view;
  view.Show("Revision", 12480, 40000);
  Settle(view);
  return Shoot(view, out + "/progress.png");
}

// The question the run asks, answered with its default button once shot.
bool ShootQuestion(const QString& out) {
  bool ok = true;
  ui::qt::QtToolkit toolkit;
  QTimer::singleShot(300, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) {
      std::printf("FAILED: no question on screen\n");
      ok = false;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QMessageBox*>(w)) box = b;
      if (box == nullptr) return;
    }
    Settle(*box);
    ok = Shoot(*box, out + "/question.png") && ok;
    box->defaultButton()->click();
  });
  const std::int32_t answer = toolkit.MsgBox(
      "There are no changes/revisions in selected area of the document.  Would you like to search for revisions in "
      "the remaining (i.e. unselected) portion of the document (they are definetely there !) ?",
      ui::vbYesNo, "You should not have selected this portion of the document ...");
  std::printf("question: the default button answered %d\n", answer);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
    return 2;
  }
  QApplication& app = ui::qt::EnsureApplication(argc, argv);
  const QString out = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(out);
  std::printf("Tahoma is drawn as %s; Times New Roman as %s\n", qPrintable(ui::qt::ResolveFamily("Tahoma")),
              qPrintable(ui::qt::ResolveFamily("Times New Roman")));
  bool ok = ShootChoiceDialog(out);
  ok = ShootMessages(out) && ok;
  ok = ShootProgress(out) && ok;
  ok = ShootQuestion(out) && ok;
  (void)app;
  return ok ? 0 : 1;
}
