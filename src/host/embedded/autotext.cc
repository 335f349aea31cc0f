// The Normal template and its AutoText entries: named rich copies of document content.

#include <algorithm>

#include "engine/model/text.h"
#include "host/embedded/edits.h"
#include "host/embedded/objects.h"

namespace host::embedded {

namespace {

// The range of this host behind `range`; fails for another host's.
RangeAnchor RangeOfThisHost(const host::Range& range, const char* member) {
  // The optional is tested before it is dereferenced, and the document is checked before a caller
  // reads its text or bounds.
  std::optional<RangeAnchor> r = AnchorOf(range);
  if (!r) Fail(kErrObjectNotSet, std::string(member) + " needs a range of this word processor");
  CheckOpen(*r->anchor.doc);
  return *r;
}

// A handle on a stored entry that it shares with the host's list and with other handles. The
// shared `deleted` flag is how a handle learns that its entry was removed or replaced through
// another one.
class EntryObj : public AutoTextEntryImpl {
 public:
  EntryObj(HostPtr host, std::shared_ptr<StoredEntry> entry) : host_(std::move(host)), entry_(std::move(entry)) {}
  std::string Name() override { return Live(), entry_->name; }
  std::string Value() override {
    Live();
    std::u16string text = entry_->content.main.Text(0, entry_->content.main.Length());
    for (char16_t& c : text)
      if (c == engine::model::kCellOrRowMark) c = u'\r';
    return engine::model::Utf16ToUtf8(text);
  }
  // Replaces Where; when Where is the selection's range, the selection then covers the content.
  Range Insert(const InsertEntryArgs& args) override {
    Live();
    const RangeAnchor where = RangeOfThisHost(args.Where, "AutoTextEntry.Insert");
    if (!where.anchor.story.IsMain()) Fail(kErrCommandFailed, "AutoText is inserted into the main text only");
    Doc& doc = *where.anchor.doc;
    Bounds& b = *where.anchor.bounds;
    // Worked out before the edit, since replacing text moves live bounds. The range must have come
    // from the selection and still match it at both ends.
    const bool is_selection = where.of_selection && b.start == doc.selection->start && b.end == doc.selection->end;
    Span placed;
    if (args.RichText) {
      placed = InsertEntry(doc, b.start, b.end, entry_->content);
    } else {
      // PlainText takes its formatting around a position that must lie within the story: with 10
      // characters and a start of 10, `at` is 9.
      const Pos at = std::min(b.start, std::max(0, doc.Length() - 1));
      placed = Replace(doc, b.start, b.end, PlainText(doc, at, Value()));
    }
    // The caller's own range is moved too, to cover just the new text. Putting 4 characters over
    // [2, 5) gives [2, 6), or [5, 9) when tracked changes keep the old characters marked as
    // deleted.
    b.start = placed.start;
    b.end = placed.end;
    if (is_selection) *doc.selection = b;
    return MakeRange(host_, where.anchor.doc, placed.start, placed.end);
  }
  void Delete() override {
    Live();
    // The flag reaches the other handles, which erasing from the list alone would not; `entry_`
    // keeps the name alive for their error message.
    entry_->deleted = true;
    auto& list = host_->entries;
    list.erase(std::remove(list.begin(), list.end(), entry_), list.end());
  }

 private:
  void Live() const {
    if (entry_->deleted) Fail(kErrNoSuchMember, "The AutoText entry " + entry_->name + " has been deleted");
  }
  HostPtr host_;
  std::shared_ptr<StoredEntry> entry_;
};

class EntriesObj : public AutoTextEntriesImpl {
 public:
  explicit EntriesObj(HostPtr host) : host_(std::move(host)) {}
  // An entry of the same name is replaced in its place.
  AutoTextEntry Add(const AddEntryArgs& args) override {
    if (args.Name.empty()) Fail(kErrBadParameter, "An AutoText entry needs a name");
    const RangeAnchor range = RangeOfThisHost(args.Range, "AutoTextEntries.Add");
    // The content is captured before the list is touched, so a failure here leaves an existing
    // entry of that name in place.
    auto entry = std::make_shared<StoredEntry>(StoredEntry{
        args.Name,
        CaptureStory(*range.anchor.doc, range.anchor.story, range.anchor.bounds->start, range.anchor.bounds->end)});
    auto& list = host_->entries;
    // Names are compared exactly, so two that differ only in case are separate entries.
    // Overwriting the slot keeps the other entries' indexes, and flagging the old entry makes
    // handles on it fail instead of showing the new content.
    auto old = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e->name == args.Name; });
    if (old != list.end()) {
      (*old)->deleted = true;
      *old = entry;
    } else {
      list.push_back(entry);
    }
    return Make(entry);
  }
  std::int32_t Count() override { return static_cast<std::int32_t>(host_->entries.size()); }
  AutoTextEntry Item(const std::string& name) override {
    for (auto& e : host_->entries)
      if (e->name == name) return Make(e);
    Fail(kErrNoSuchMember, "No AutoText entry is named " + name);
  }
  AutoTextEntry ItemAt(std::int32_t index) override { return Make(MemberAt(host_->entries, index)); }

 private:
  AutoTextEntry Make(const std::shared_ptr<StoredEntry>& e) const {
    return AutoTextEntry(std::make_shared<EntryObj>(host_, e));
  }
  HostPtr host_;
};

// Holds no entries itself: they live in the host, so each template object made for one host shows
// the same list.
class TemplateObj : public TemplateImpl {
 public:
  explicit TemplateObj(HostPtr host) : host_(std::move(host)) {}
  host::AutoTextEntries AutoTextEntries() override {
    return host::AutoTextEntries(std::make_shared<EntriesObj>(host_));
  }

 private:
  HostPtr host_;
};

}  // namespace

host::Template MakeTemplate(HostPtr host) { return host::Template(std::make_shared<TemplateObj>(std::move(host))); }

}  // namespace host::embedded
