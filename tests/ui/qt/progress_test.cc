// The progress window between the dialog and the message window: not for short work, shown
// with the count once the work has lasted a second, gone when the toolkit shows its next window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressBar>

#include "qt_app.h"
#include "ui/qt/progress_view.h"
#include "ui/qt/qt_toolkit.h"
#include "ui/scripted_user.h"

namespace {

TEST(Progress, ShownAfterASecondWithTheCountAndEndedByTheNextWindow) {
  qt_test::App();
  ui::ManualClock clock(ui::MakeTm(2026, 12, 24, 10, 0, 0), 0xFFFFFF00u);  // the ticks wrap during the work
  ui::qt::QtToolkit toolkit;
  toolkit.SetClock(&clock);

  toolkit.Progress("Revision", 1, 40000);
  clock.Advance(999);
  toolkit.Progress("Revision", 2, 40000);
  EXPECT_EQ(toolkit.Progressing(), nullptr) << "work under a second shows nothing";

  clock.Advance(1);
  toolkit.Progress("Revision", 3, 40000);
  ui::qt::ProgressView* view = toolkit.Progressing();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->isVisible());
  EXPECT_EQ(view->windowTitle(), "Mirabend 1.0");
  EXPECT_EQ(view->Text(), QString("Revision 3 of %1").arg(QLocale().toString(40000)));
  EXPECT_EQ(view->findChild<QProgressBar*>("progressBar")->value(), 3);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);

  clock.Advance(50);
  toolkit.Progress("Revision", 4, 40000);
  EXPECT_EQ(view->Text(), QString("Revision 3 of %1").arg(QLocale().toString(40000))) << "at most every 100 ms";
  clock.Advance(50);
  toolkit.Progress("Writing the result", 0, 0);
  EXPECT_EQ(view->Text(), "Writing the result");
  EXPECT_EQ(view->findChild<QProgressBar*>("progressBar")->maximum(), 0) << "a busy bar without a count";

  toolkit.EndProgress();
  EXPECT_EQ(toolkit.Progressing(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // The clock starts again after a window: the next work's first second shows nothing.
  toolkit.Progress("Revision", 1, 10);
  clock.Advance(500);
  toolkit.Progress("Revision", 2, 10);
  EXPECT_EQ(toolkit.Progressing(), nullptr);
}

}  // namespace
