// The stories besides the main text: footnotes, endnotes, headers, footers and text boxes as
// ranges, where their references, their pages and their shapes stand, and widening a range of any story to whole units.

#include <algorithm>
#include <cstdint>
#include <map>

#include "engine/model/header_pages.h"
#include "host/embedded/edits.h"
#include "host/embedded/objects.h"
#include "host/embedded/units.h"

namespace host::embedded {

namespace {

// Makes the stories outside the main text usable as ranges. A StoryKey names a story without
// holding it, and StoryOf looks it up in the document again at each use, failing if it has gone.
// The collection gathers keys when it is made and turns one into a range on request; that range
// shares its bounds with the objects reached through it. Pages come from where a note's reference,
// a shape or a header stands in the main text's layout, while lines come from a separate layout of
// the story alone.
[[noreturn]] void MainTextOnly(const char* member) {
  Fail(kErrCommandFailed, std::string(member) + " is available in the main text only");
}

// The references of the notes, by position.
std::vector<std::pair<Pos, engine::model::NoteRef>> NoteReferences(const Doc& doc) {
  std::vector<std::pair<Pos, engine::model::NoteRef>> out;
  // Spares walking the whole main text when there is no note a reference could name.
  if (doc.model.footnotes.empty() && doc.model.endnotes.empty()) return out;
  doc.model.main.ForEachRun(0, doc.Length(), [&](Pos pos, std::u16string_view, const Attributes& a) {
    if (a.note) out.emplace_back(pos, *a.note);
  });
  return out;
}

// The text boxes of the shapes in the main text, in document order, with their numbers.
std::vector<StoryKey> TextBoxStories(const Doc& doc) {
  std::vector<StoryKey> out;
  doc.model.main.ForEachRun(0, doc.Length(), [&](Pos pos, std::u16string_view text, const Attributes& a) {
    if (!a.object || a.object->text_boxes.stories.empty()) return;
    // Neighbouring characters with equal attributes form one run, so each character is taken as a
    // shape of its own. A run of two characters at 10 whose object has two boxes gives positions
    // 10, 10, 11, 11, boxes 0, 1, 0, 1 and numbers 1 to 4.
    for (Pos p = pos; p < pos + static_cast<Pos>(text.size()); ++p)
      for (std::size_t box = 0; box < a.object->text_boxes.stories.size(); ++box)
        out.push_back({wdTextFrameStory, p, static_cast<int>(out.size()) + 1, "", static_cast<int>(box)});
  });
  return out;
}

// Without a layout no header stands on a page.
std::map<std::string, engine::model::HeaderFooterPlace> HeaderFooterPlaces(EmbeddedHost::Impl& host, Doc& doc) {
  // Layout fails in a host without a layout factory, so that case is answered here with no places;
  // listing the stories then still works.
  if (doc.model.headers_footers.empty() || !host.options.layout) return {};
  engine::layout::DocumentLayout& layout = host.Layout(doc);
  return engine::model::HeaderFooterFirstPages(doc.model, [&](Pos p) { return layout.PageOf(p); });
}

bool IsFooterPart(const Doc& doc, const std::string& part) {
  auto it = doc.model.defs->kept_parts.find(part);
  // A part that is not among the kept parts counts as a header.
  return it != doc.model.defs->kept_parts.end() && it->second.content_type.find("footer") != std::string::npos;
}

std::int32_t HeaderFooterType(bool footer, const std::string& kind) {
  if (kind == "first") return footer ? wdFirstPageFooterStory : wdFirstPageHeaderStory;
  if (kind == "even") return footer ? wdEvenPagesFooterStory : wdEvenPagesHeaderStory;
  // Any other kind lands here, including the empty one passed for a part that stands on no page.
  return footer ? wdPrimaryFooterStory : wdPrimaryHeaderStory;
}

// The line holding p in a story other than the main text: the story laid out alone, as wide as
// the body of the document's last section.
Span StoryLineAt(EmbeddedHost::Impl& host, Doc& doc, const StoryKey& key, const Story& story, Pos p) {
  if (!host.options.layout) Fail(kErrCommandFailed, "No page layout is available in this word processor");
  // By the story and the root of its text, so that a story made anew under the same name is laid
  // out anew.
  const std::string name = (key.part.empty() ? std::to_string(key.type) + " " + std::to_string(key.note) + " " +
                                                   std::to_string(key.box)
                                             : key.part) +
                           " " + std::to_string(reinterpret_cast<std::uintptr_t>(story.RootIdentity()));
  // The spaces in the name keep keys apart: note 1 with box 12 and note 11 with box 2 would
  // otherwise both read 112.
  if (auto it = doc.story_layouts.find(name); it != doc.story_layouts.end()) return it->second->LineAt(p);
  engine::model::Document alone;
  alone.defs = doc.model.defs;
  // The section is added to this document's story below; the one in the open document keeps its
  // attributes.
  alone.main = story;
  const Pos last = alone.main.Length() - 1;
  const Pos body_last = doc.Length() - 1;
  const auto& body = body_last >= 0 ? doc.model.main.AttrsAt(body_last)->mark : nullptr;
  // The width comes from the section properties on the body's final paragraph mark. If the story
  // does not end in a mark, or the body's last mark has no section, the story is laid out as it
  // stands.
  if (last >= 0 && alone.main.AttrsAt(last)->mark && body && body->para && body->para->section) {
    alone.main.MapAttrs(last, last + 1, [&](const AttrPtr& attrs) {
      // Attributes, mark and paragraph properties are shared immutable objects, so each level on
      // the way down to the section is copied before it is changed.
      auto para = std::make_shared<engine::model::ParaProps>(attrs->mark->para ? *attrs->mark->para
                                                                                : engine::model::ParaProps{});
      para->section = body->para->section;
      auto mark = std::make_shared<engine::model::MarkProps>(*attrs->mark);
      mark->para = para;
      auto out = std::make_shared<Attributes>(*attrs);
      out->mark = mark;
      return AttrPtr(out);
    });
  }
  std::unique_ptr<engine::layout::DocumentLayout> layout = host.options.layout();
  // Built before it is stored, so a layout that fails leaves no entry behind.
  layout->Rebuild(alone);
  return doc.story_layouts.emplace(name, std::move(layout)).first->second->LineAt(p);
}

// The unit of `story` holding p.
Span StoryUnitAt(EmbeddedHost::Impl& host, Doc& doc, const StoryKey& key, std::int32_t unit, Pos p) {
  if (key.IsMain()) return UnitAt(host, doc, unit, p);
  const Story& story = StoryOf(doc, key);
  // A bound may stand at the very end, where there is no character: in a story of length 10,
  // position 10 is read as 9. An empty story gives 0.
  p = std::clamp(p, 0, std::max(0, story.Length() - 1));
  switch (unit) {
    // The minimum matters for an empty story, where the unit is 0..0 and not 0..1.
    case wdCharacter: return {p, std::min(p + 1, story.Length())};
    case wdSentence: return SentenceAt(story, *doc.model.defs, p);
    case wdParagraph: return story.ParagraphAt(p);
    case wdLine: return StoryLineAt(host, doc, key, story, p);
    case wdStory: return {0, story.Length()};
    case wdRow: return RowAt(story, p);
    default: break;
  }
  Fail(kErrBadParameter, "The unit " + std::to_string(unit) + " is not available here");
}

// A range in a story other than the main text. Its bounds are plain ones, off the document's list,
// since edits do not reach these stories. Members that read go through Open, which checks both the
// document and the story; members that edit or format fail at once through MainTextOnly.
class StoryRangeObj : public RangeImpl {
 public:
  explicit StoryRangeObj(Anchor anchor) : a_(std::move(anchor)) {}

  std::int32_t Start() override { return Open(), a_.bounds->start; }
  void SetStart(std::int32_t v) override {
    Open();
    // With bounds 2..5 in a story of length 8, a start of 20 is clamped to 8 and the next line
    // lifts the end to 8 as well.
    a_.bounds->start = std::min(Checked(v), Length());
    a_.bounds->end = std::max(a_.bounds->end, a_.bounds->start);
  }
  std::int32_t End() override { return Open(), a_.bounds->end; }
  void SetEnd(std::int32_t v) override {
    Open();
    // With bounds 4..6, an end of 1 pulls the start down too, giving 1..1.
    a_.bounds->end = std::min(Checked(v), Length());
    a_.bounds->start = std::min(a_.bounds->end, a_.bounds->start);
  }
  std::string Text() override { return TextOf(StoryText(), a_.bounds->start, a_.bounds->end); }
  // The page of a note's reference or a text box's shape, or the first page a header or footer
  // stands on.
  std::int32_t Information(std::int32_t type) override {
    Doc& doc = Open();
    const Pos start = a_.bounds->start, end = a_.bounds->end;
    switch (type) {
      // Gives 0 when the story stands on no page.
      case wdActiveEndPageNumber: return StoryPage(*a_.host, doc, a_.story);
      case wdNumberOfPagesInDocument: return a_.host->Layout(doc).PageCount();
      // For an insertion point end - 1 falls before the start, so the maximum keeps the probe on
      // the start.
      case wdWithInTable: return Bool(TableDepthAt(StoryText(), start) > 0 || TableDepthAt(StoryText(), std::max(start, end - 1)) > 0);
      case wdAtEndOfRowMarker: return Bool(start == end && IsRowMark(StoryText(), start));
      default: break;
    }
    Fail(kErrBadParameter, "The information " + std::to_string(type) + " is not available");
  }
  void InsertAfter(const std::string&) override { MainTextOnly("Range.InsertAfter"); }
  void InsertBefore(const std::string&) override { MainTextOnly("Range.InsertBefore"); }
  host::Font Font() override { MainTextOnly("Range.Font"); }
  // The collection gets a copy of the anchor but the same bounds, so a later SetStart, SetEnd or
  // Expand changes what it lists.
  host::Revisions Revisions() override { return Open(), MakeRevisions(a_); }
  std::vector<CommentInfo> Comments() override {
    return CommentsIn(Open().model, StoryText(), {a_.bounds->start, a_.bounds->end});
  }
  host::Paragraphs Paragraphs() override { MainTextOnly("Range.Paragraphs"); }
  void Delete() override { MainTextOnly("Range.Delete"); }
  std::int32_t Bold() override { MainTextOnly("Range.Bold"); }
  void SetBold(bool) override { MainTextOnly("Range.Bold"); }
  host::ParagraphFormat ParagraphFormat() override { MainTextOnly("Range.ParagraphFormat"); }
  host::Borders Borders() override { MainTextOnly("Range.Borders"); }
  std::int32_t StoryType() override { return Open(), a_.story.type; }
  std::int32_t Expand(std::int32_t unit) override {
    Doc& doc = Open();
    return ExpandBounds(*a_.host, doc, a_.story, *a_.bounds, unit);
  }

  const Anchor& Own() const { return a_; }

 private:
  Doc& Open() const {
    CheckOpen(*a_.doc);
    // Called only for its failure when the story has gone; the result is not needed here.
    StoryOf(*a_.doc, a_.story);
    return *a_.doc;
  }
  const engine::model::Story& StoryText() const { return StoryOf(Open(), a_.story); }
  Pos Length() const { return StoryText().Length(); }
  // Rejects negative positions only; the callers clamp to the story's length.
  static Pos Checked(std::int32_t v) {
    if (v < 0) Fail(kErrBadParameter, "The position " + std::to_string(v) + " is negative");
    return v;
  }

  Anchor a_;
};

// The stories of a document as a collection: the main text first, then footnotes, endnotes,
// headers with footers, and text boxes. The keys are gathered once, in the constructor, so Count
// stays the same through later edits, while Item looks the story up anew and fails if it has been
// removed.
class StoryRangesObj : public StoryRangesImpl {
 public:
  StoryRangesObj(HostPtr host, DocPtr doc) : host_(std::move(host)), doc_(std::move(doc)) {
    const Doc& d = *doc_;
    const auto references = NoteReferences(d);
    int numbers[2] = {0, 0};
    // Two passes over the same references put every footnote before the first endnote, each kind
    // in text order with its own counter.
    for (bool endnote : {false, true})
      for (const auto& [pos, ref] : references) {
        if (ref.endnote != endnote) continue;
        const auto& notes_of = endnote ? d.model.endnotes : d.model.footnotes;
        // Tested before counting, so a reference without a note leaves no gap: for ids 4, 9 and 7
        // with 9 missing, 4 gets number 1 and 7 gets number 2.
        if (!notes_of.count(ref.id)) continue;
        ++numbers[endnote];
        stories_.push_back({endnote ? wdEndnotesStory : wdFootnotesStory, ref.id, numbers[endnote], ""});
      }
    // Headers and footers by the first page they stand on (those on none last), headers first.
    std::vector<std::pair<std::tuple<bool, std::int32_t, bool>, StoryKey>> parts;
    // May lay the whole document out, so making this collection can be costly when there are
    // headers or footers.
    const auto placements = HeaderFooterPlaces(*host_, *doc_);
    for (const auto& [part, story] : d.model.headers_footers) {
      const bool footer = IsFooterPart(d, part);
      auto it = placements.find(part);
      const std::int32_t page = it == placements.end() ? 0 : it->second.page;
      // false sorts before true, so placed parts come first by page, and a header precedes a
      // footer of the same page. A header on page 1 has (false, 1, false), its footer (false, 1,
      // true), and a header on no page (true, 0, false), which goes last.
      parts.push_back({{page == 0, page, footer},
                       {HeaderFooterType(footer, it == placements.end() ? "" : it->second.kind), 0, 0, part}});
    }
    // Compares the sort keys alone, because StoryKey has no ordering; parts that tie stay in the
    // order they were read.
    std::stable_sort(parts.begin(), parts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& p : parts) stories_.push_back(std::move(p.second));
    for (auto& box : TextBoxStories(d)) stories_.push_back(std::move(box));
  }
  // The main text is not in stories_, hence the one added.
  std::int32_t Count() override { return CheckOpen(*doc_), static_cast<std::int32_t>(stories_.size()) + 1; }
  host::Range Item(std::int32_t index) override {
    CheckOpen(*doc_);
    if (index == 1) return MakeRange(host_, doc_, 0, doc_->Length());
    // Index 2 is the first stored key, which MemberAt counts as 1; an index of 0 becomes -1 and
    // fails there.
    const StoryKey& key = MemberAt(stories_, index - 1);
    return MakeStoryRange(host_, doc_, key, 0, StoryOf(*doc_, key).Length());
  }

 private:
  HostPtr host_;
  DocPtr doc_;
  std::vector<StoryKey> stories_;
};

}  // namespace

// Returns a reference into the document, not a copy. Each branch falls through when its lookup
// finds nothing, so every kind of missing story ends in the same failure at the bottom.
const Story& StoryOf(const Doc& doc, const StoryKey& key) {
  if (key.IsMain()) return doc.model.main;
  if (key.type == wdFootnotesStory || key.type == wdEndnotesStory) {
    const auto& notes = key.type == wdEndnotesStory ? doc.model.endnotes : doc.model.footnotes;
    auto it = notes.find(key.note);
    if (it != notes.end()) return it->second;
  } else if (key.type == wdTextFrameStory) {
    // For a text box, note is the position of its shape in the main text, which may have become
    // shorter since the key was made, so it is checked before the attributes are read.
    if (key.note >= 0 && key.note < doc.Length()) {
      const auto& object = doc.model.main.AttrsAt(key.note)->object;
      if (object && key.box >= 0 && static_cast<std::size_t>(key.box) < object->text_boxes.stories.size())
        return *object->text_boxes.stories[static_cast<std::size_t>(key.box)];
    }
  } else {
    auto it = doc.model.headers_footers.find(key.part);
    if (it != doc.model.headers_footers.end()) return it->second;
  }
  Fail(kErrCommandFailed, "The story is no longer in the document " + doc.name);
}

std::int32_t StoryPage(EmbeddedHost::Impl& host, Doc& doc, const StoryKey& key) {
  if (key.IsMain()) return host.Layout(doc).PageOf(0);
  if (key.type == wdFootnotesStory || key.type == wdEndnotesStory) {
    // The first matching reference decides the page. The kind is compared as well as the id, since
    // footnotes and endnotes are kept in separate maps and may use the same id. The layout is
    // asked for only once a reference is found.
    for (const auto& [pos, ref] : NoteReferences(doc))
      if (ref.id == key.note && ref.endnote == (key.type == wdEndnotesStory)) return host.Layout(doc).PageOf(pos);
    return 0;
  }
  if (key.type == wdTextFrameStory) return host.Layout(doc).PageOf(key.note);
  const auto placements = HeaderFooterPlaces(host, doc);
  auto it = placements.find(key.part);
  return it == placements.end() ? 0 : it->second.page;
}

std::int32_t ExpandBounds(EmbeddedHost::Impl& host, Doc& doc, const StoryKey& key, Bounds& b, std::int32_t unit) {
  const Pos old = b.end - b.start;
  const Span first = StoryUnitAt(host, doc, key, unit, b.start);
  // The unit is taken from the last character inside, not from the end. With paragraphs 0..10 and
  // 10..20, bounds 3..10 probe 9 and grow to 0..10, returning 3; probing 10 would pull in the
  // second paragraph.
  const Span last = b.end > b.start ? StoryUnitAt(host, doc, key, unit, b.end - 1) : first;
  // Both units are found before either bound changes, and the minimum and maximum let the bounds
  // grow but not shrink.
  b.start = std::min(b.start, first.start);
  b.end = std::max(b.end, last.end);
  return (b.end - b.start) - old;
}

host::Range MakeStoryRange(HostPtr host, DocPtr doc, StoryKey story, Pos start, Pos end) {
  // Main text needs bounds that edits move, which MakeRange provides; the plain ones below stay
  // where they are put.
  if (story.IsMain()) return MakeRange(std::move(host), std::move(doc), start, end);
  auto bounds = std::make_shared<Bounds>(Bounds{start, end});
  return host::Range(std::make_shared<StoryRangeObj>(Anchor{std::move(host), std::move(doc), std::move(bounds), std::move(story)}));
}

host::StoryRanges MakeStoryRanges(HostPtr host, DocPtr doc) {
  return host::StoryRanges(std::make_shared<StoryRangesObj>(std::move(host), std::move(doc)));
}

std::optional<RangeAnchor> StoryAnchorOf(const host::Range& range) {
  // The cast tells these ranges from those of the main text, for which the answer is empty; a null
  // pointer gives the same.
  const auto* obj = dynamic_cast<const StoryRangeObj*>(range.impl().get());
  if (obj == nullptr) return std::nullopt;
  // The anchor is copied but its bounds are shared, so whoever receives it sees and makes changes
  // to the range itself.
  return RangeAnchor{obj->Own(), false};
}

}  // namespace host::embedded
