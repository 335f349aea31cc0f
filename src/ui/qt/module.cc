// The entry points of mirabend-qt.so.
#include "ui/qt/module.h"

#include "ui/qt/qt_toolkit.h"

extern "C" bool mirabend_qt_have_display() { return ui::qt::HaveDisplay(); }

extern "C" ui::Toolkit* mirabend_qt_toolkit(int* argc, char** argv) {
  ui::qt::EnsureApplication(*argc, argv);
  return new ui::qt::QtToolkit();
}
