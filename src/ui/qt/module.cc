// The entry points of mirabend-qt.so.
#include "ui/qt/module.h"

#include "ui/qt/choose_document.h"
#include "ui/qt/qt_toolkit.h"

extern "C" bool mirabend_qt_have_display() { return ui::qt::HaveDisplay(); }

extern "C" ui::Toolkit* mirabend_qt_toolkit(int* argc, char** argv) {
  ui::qt::EnsureApplication(*argc, argv);
  return new ui::qt::QtToolkit();
}

extern "C" bool mirabend_qt_choose_document(const std::string& folder, std::string* chosen) {
  std::optional<std::string> path = ui::qt::ChooseDocument(folder);
  // On cancel `chosen` is left as the caller had it, so the return value must be checked before it
  // is read; an empty string is no sign of cancelling.
  if (path) *chosen = *path;
  return path.has_value();
}
