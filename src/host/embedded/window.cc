// A document's window, its pane and their view: recorded settings that change no content.

#include "host/embedded/objects.h"

namespace host::embedded {

namespace {

// Holds no settings of its own: they live in the document's recorded state, so separate views of
// one document read and write the same values.
class ViewObj : public ViewImpl {
 public:
  explicit ViewObj(DocPtr doc) : doc_(std::move(doc)) {}
  bool ShowFieldCodes() override { return St().show_field_codes; }
  void SetShowFieldCodes(bool v) override { St().show_field_codes = v; }
  bool ShowParagraphs() override { return St().show_paragraphs; }
  void SetShowParagraphs(bool v) override { St().show_paragraphs = v; }
  bool ShowSpaces() override { return St().show_spaces; }
  void SetShowSpaces(bool v) override { St().show_spaces = v; }
  std::int32_t Type() override { return St().view_type; }
  void SetType(std::int32_t v) override {
    // The range test runs before St(), so a value such as 0 or 8 is rejected without the document
    // being looked at, and the recorded type stays as it was.
    if (v < 1 || v > 7) Fail(kErrBadParameter, "The view type " + std::to_string(v) + " is not available");
    St().view_type = v;
  }

 private:
  // Getters and setters both come through here, so the open check is repeated on each access; a
  // view handle can outlive the document's closing.
  DocumentState& St() {
    CheckOpen(*doc_);
    return doc_->recorded;
  }
  DocPtr doc_;
};

host::View MakeView(const DocPtr& doc) {
  CheckOpen(*doc);
  return host::View(std::make_shared<ViewObj>(doc));
}

class PaneObj : public PaneImpl {
 public:
  explicit PaneObj(DocPtr doc) : doc_(std::move(doc)) {}
  host::View View() override { return MakeView(doc_); }

 private:
  DocPtr doc_;
};

class WindowObj : public WindowImpl {
 public:
  explicit WindowObj(DocPtr doc) : doc_(std::move(doc)) {}
  host::View View() override { return MakeView(doc_); }
  // The comma operator runs the check first and then yields the right-hand value as the result.
  Pane ActivePane() override { return CheckOpen(*doc_), Pane(std::make_shared<PaneObj>(doc_)); }
  std::int32_t WindowState() override { return CheckOpen(*doc_), doc_->recorded.window_state; }
  void SetWindowState(std::int32_t v) override {
    CheckOpen(*doc_);
    if (v < 0 || v > 2) Fail(kErrBadParameter, "The window state " + std::to_string(v) + " is not available");
    doc_->recorded.window_state = v;
  }

 private:
  DocPtr doc_;
};

}  // namespace

// Makes no open check itself; the window's members do that when they are called.
host::Window MakeWindow(DocPtr doc) { return host::Window(std::make_shared<WindowObj>(std::move(doc))); }

}  // namespace host::embedded
