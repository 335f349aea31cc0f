#pragma once
// The application object of the Qt view tests, on the offscreen platform.

#include <QApplication>
#include <QWidget>
#include <string>

#include "host/host.h"

namespace qt_test {

// Created on first use, with QT_QPA_PLATFORM=offscreen unless the environment names another.
QApplication& App();

// The application object the dialog's buttons call: records ScreenRefresh and Visible.
class FakeApp : public host::ApplicationImpl {
 public:
  host::Document ActiveDocument() override { return {}; }
  host::Window ActiveWindow() override { return {}; }
  host::Selection Selection() override { return {}; }
  host::Documents Documents() override { return {}; }
  host::Options Options() override { return {}; }
  host::Template NormalTemplate() override { return {}; }
  bool Visible() override { return visible; }
  void SetVisible(bool value) override { visible = value; }
  bool ScreenUpdating() override { return true; }
  void SetScreenUpdating(bool) override {}
  void ScreenRefresh() override { ++refreshes; }
  bool visible = true;
  int refreshes = 0;
};

// The shown top-level window with this object name, or nullptr.
QWidget* ShownWindow(const char* object_name);

}  // namespace qt_test
