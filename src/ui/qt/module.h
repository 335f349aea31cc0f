#pragma once
// What the dialogs' module (mirabend-qt.so) exports to the program, which loads it only when a
// run may show windows (engine/common/module.h): plain functions, so that the program itself
// needs no Qt headers nor libraries. Declared weak: a program that links their code (a test of
// the windows) finds them set; one that does not loads the module.

#include <string>

namespace ui {
class Toolkit;
}

extern "C" {
// ui::qt::HaveDisplay().
bool mirabend_qt_have_display() __attribute__((weak));
// A new Qt toolkit, the application object made first from the process's arguments (which
// must outlive it). The caller owns it.
ui::Toolkit* mirabend_qt_toolkit(int* argc, char** argv) __attribute__((weak));
// ui::qt::ChooseDocument(folder): true with the path in `chosen`, false when cancelled.
bool mirabend_qt_choose_document(const std::string& folder, std::string* chosen) __attribute__((weak));
}

#define MIRABEND_QT_HAVE_DISPLAY_SYMBOL "mirabend_qt_have_display"
#define MIRABEND_QT_TOOLKIT_SYMBOL "mirabend_qt_toolkit"
#define MIRABEND_QT_CHOOSE_DOCUMENT_SYMBOL "mirabend_qt_choose_document"
