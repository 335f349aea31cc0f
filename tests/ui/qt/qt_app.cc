/*
 * Gives the Qt tests one QApplication per process, made on first use and reused afterwards, and
 * finds visible top-level windows by object name.
 */
#include "qt_app.h"

#include <QByteArray>

namespace qt_test {

QApplication& App() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // QApplication keeps references to argc and argv, so both must live as long as it does.
  static int argc = 1;
  static char name[] = "ui_qt_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

QWidget* ShownWindow(const char* object_name) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String(object_name) && w->isVisible()) return w;
  return nullptr;
}

}  // namespace qt_test
