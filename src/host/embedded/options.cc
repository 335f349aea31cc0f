// The application's revision-mark options, kept by the host for drawing and printing.

#include "host/embedded/objects.h"

namespace host::embedded {

namespace {

// Get and Set both go through Field, so an option is read from the very place it was written to.
// Values are stored as given, without a range check, and AppState reports them.
class OptionsObj : public OptionsImpl {
 public:
  explicit OptionsObj(HostPtr host) : host_(std::move(host)) {}
  std::int32_t Get(RevisionOption o) override { return Field(o); }
  void Set(RevisionOption o, std::int32_t v) override { Field(o) = v; }

 private:
  // The reference points into the host's own state, not a copy, which is what makes assignment in
  // Set take effect.
  std::int32_t& Field(RevisionOption o) {
    engine::model::RevisionMarkOptions& m = host_->app.options;
    switch (o) {
      case RevisionOption::InsertedTextMark: return m.inserted_text_mark;
      case RevisionOption::InsertedTextColor: return m.inserted_text_color;
      case RevisionOption::DeletedTextMark: return m.deleted_text_mark;
      case RevisionOption::DeletedTextColor: return m.deleted_text_color;
      case RevisionOption::RevisedPropertiesMark: return m.revised_properties_mark;
      case RevisionOption::RevisedPropertiesColor: return m.revised_properties_color;
      case RevisionOption::RevisedLinesMark: return m.revised_lines_mark;
      // Leaves the switch for the return below it, so that the function ends in a return on every
      // path.
      case RevisionOption::RevisedLinesColor: break;
    }
    return m.revised_lines_color;
  }

  HostPtr host_;
};

}  // namespace

host::Options MakeOptions(HostPtr host) { return host::Options(std::make_shared<OptionsObj>(std::move(host))); }

}  // namespace host::embedded
