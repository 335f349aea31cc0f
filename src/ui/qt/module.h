#pragma once
// What the dialogs' module (mirabend-qt.so) exports to the program, which loads it only when a
// run may show windows (engine/common/module.h): plain functions, so that the program itself
// needs no Qt headers nor libraries.

namespace ui {
class Toolkit;
}

extern "C" {
// ui::qt::HaveDisplay().
bool mirabend_qt_have_display();
// A new Qt toolkit, the application object made first from the process's arguments (which
// must outlive it). The caller owns it.
ui::Toolkit* mirabend_qt_toolkit(int* argc, char** argv);
}

#define MIRABEND_QT_HAVE_DISPLAY_SYMBOL "mirabend_qt_have_display"
#define MIRABEND_QT_TOOLKIT_SYMBOL "mirabend_qt_toolkit"
