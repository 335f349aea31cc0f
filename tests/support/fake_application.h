#pragma once
// An application object without documents, for the forms' tests: the dialog's buttons hide the
// application and refresh the screen through it. It records those calls and can refuse the
// refresh.

#include <string>
#include <vector>

#include "host/host.h"

namespace test_support {

class FakeApplication : public host::ApplicationImpl {
 public:
  host::Document ActiveDocument() override { return {}; }
  host::Window ActiveWindow() override { return {}; }
  host::Selection Selection() override { return {}; }
  host::Documents Documents() override { return {}; }
  host::Options Options() override { return {}; }
  host::Template NormalTemplate() override { return {}; }
  bool Visible() override { return visible; }
  void SetVisible(bool value) override {
    calls.push_back(value ? "Visible=true" : "Visible=false");
    visible = value;
  }
  bool ScreenUpdating() override { return true; }
  void SetScreenUpdating(bool) override {}
  void ScreenRefresh() override {
    calls.push_back("ScreenRefresh");
    ++refreshes;
    if (fail_refresh) throw host::Error(host::kErrCommandFailed, "refresh refused");
  }

  bool visible = true;
  bool fail_refresh = false;  // ScreenRefresh fails with host::Error
  int refreshes = 0;
  std::vector<std::string> calls;  // "Visible=true", "Visible=false", "ScreenRefresh", in order
};

}  // namespace test_support
