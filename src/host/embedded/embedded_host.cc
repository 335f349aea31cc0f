// The embedded host's objects: each Impl of the host interface over the host's own state.

#include "host/embedded/embedded_host.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "engine/model/resolve.h"
#include "engine/model/text.h"
#include "host/embedded/state.h"

namespace host::embedded {

using engine::model::CharProps;
using engine::model::MarkProps;
using engine::model::ParaProps;

inline constexpr std::int32_t kUndefined = 9999999;  // wdUndefined: a mixed value

void Fail(std::int32_t number, const std::string& text) { throw Error(number, text); }

void CheckOpen(const Doc& doc) {
  if (doc.closed) Fail(kErrCommandFailed, "The document " + doc.name + " has been closed");
}

Pos CheckPosition(const Doc& doc, std::int32_t value) {
  if (value < 0) Fail(kErrBadParameter, "The position " + std::to_string(value) + " is negative");
  return std::min(value, doc.Length());
}

namespace {

using HostPtr = std::shared_ptr<EmbeddedHost::Impl>;
using DocPtr = std::shared_ptr<Doc>;

std::string FileNamePart(const std::string& full) {
  const auto slash = full.find_last_of("/\\");
  return slash == std::string::npos ? full : full.substr(slash + 1);
}

std::int32_t Bool(bool v) { return v ? True : False; }

// --- Formatting over a stretch of the main story --------------------------------------------

// The bounds a formatting object works on: a range's or the selection's, read at each call.
struct Target {
  HostPtr host;
  DocPtr doc;
  std::shared_ptr<Bounds> bounds;
  Span Get() const {
    CheckOpen(*doc);
    return {bounds->start, bounds->end};
  }
};

// Reads one character property, as the styles and the direct formatting make it, over
// [start, end) (an insertion point: the character after it): its value when all agree, else
// kUndefined.
template <class F>
std::int32_t ReadChar(const Target& t, F value_of) {
  const Span s = t.Get();
  const Story& story = t.doc->model.main;
  const Pos end = s.end > s.start ? s.end : std::min(s.start + 1, t.doc->Length());
  const engine::model::Resolver resolver(t.doc->model.defs);
  std::int32_t result = kUndefined;
  bool first = true;
  Span para{0, 0};
  const ParaProps* para_props = nullptr;
  story.ForEachRun(s.start, end, [&](Pos at, std::u16string_view, const Attributes& a) {
    if (at >= para.end) {
      para = story.ParagraphAt(at);
      const auto& mark = story.AttrsAt(para.end - 1)->mark;
      para_props = mark && mark->para ? mark->para.get() : nullptr;
    }
    const std::int32_t v = value_of(resolver.Char(*a.props, para_props));
    if (first) result = v;
    else if (v != result) result = kUndefined;
    first = false;
  });
  return result;
}

template <class F>
void WriteChar(const Target& t, F change) {
  const Span s = t.Get();
  if (s.end <= s.start) return;  // formatting of an insertion point applies to text typed there
  t.doc->model.main.MapAttrs(s.start, s.end, [&](const AttrPtr& old) {
    CharProps props = *old->props;
    change(props);
    if (props == *old->props) return old;
    auto a = std::make_shared<Attributes>(*old);
    a->props = std::make_shared<CharProps>(props);
    return AttrPtr(a);
  });
  t.doc->Edited(s.start, s.end - s.start, s.end - s.start);
}

// Calls fn(position of the mark) for each paragraph with a character in [start, end).
template <class F>
void ForEachParagraphMark(const Doc& doc, Span s, F fn) {
  const Story& story = doc.model.main;
  const Pos last = s.end > s.start ? s.end - 1 : s.start;
  const Pos from = story.ParagraphEndsBefore(std::min(s.start, doc.Length() - 1));
  const Pos to = story.ParagraphEndsBefore(std::min(last, doc.Length() - 1));
  for (Pos k = from; k <= to; ++k) fn(story.NthParagraphEnd(k));
}

// Reads one paragraph property, as the styles and the direct formatting make it, over the
// paragraphs of the range: its value when all agree, else kUndefined.
template <class F>
std::int32_t ReadPara(const Target& t, F value_of) {
  const engine::model::Resolver resolver(t.doc->model.defs);
  std::int32_t result = kUndefined;
  bool first = true;
  ForEachParagraphMark(*t.doc, t.Get(), [&](Pos m) {
    const auto& mark = t.doc->model.main.AttrsAt(m)->mark;
    const std::int32_t v = value_of(resolver.Para(mark && mark->para ? *mark->para : ParaProps{}));
    if (first) result = v;
    else if (v != result) result = kUndefined;
    first = false;
  });
  return result;
}

template <class F>
void WritePara(const Target& t, F change) {
  std::vector<Pos> marks;
  ForEachParagraphMark(*t.doc, t.Get(), [&](Pos m) { marks.push_back(m); });
  for (Pos m : marks) {
    t.doc->model.main.MapAttrs(m, m + 1, [&](const AttrPtr& old) {
      auto mark = std::make_shared<MarkProps>(old->mark ? *old->mark : MarkProps{});
      ParaProps para = mark->para ? *mark->para : ParaProps{};
      change(para);
      mark->para = std::make_shared<ParaProps>(para);
      auto a = std::make_shared<Attributes>(*old);
      a->mark = mark;
      return AttrPtr(a);
    });
    t.doc->Edited(m, 1, 1);
  }
}

std::int32_t UnderlineValue(const engine::model::EffectiveChar& c) {
  using engine::model::Underline;
  switch (c.underline) {
    case Underline::None: return wdUnderlineNone;
    case Underline::Single: return wdUnderlineSingle;
    case Underline::Words: return 2;
    case Underline::Double: return wdUnderlineDouble;
    case Underline::Dotted: return 4;
    case Underline::Thick: return 6;
    case Underline::Dash: return 7;
    case Underline::DotDash: return 9;
    case Underline::DotDotDash: return 10;
    case Underline::Wave: return 11;
    case Underline::DottedHeavy: return 20;
    case Underline::DashedHeavy: return 23;
    case Underline::DashDotHeavy: return 25;
    case Underline::DashDotDotHeavy: return 26;
    case Underline::WavyHeavy: return 27;
    case Underline::DashLong: return 39;
    case Underline::WavyDouble: return 43;
    case Underline::DashLongHeavy: return 55;
  }
  return kUndefined;
}

class FontObj : public FontImpl {
 public:
  explicit FontObj(Target t) : t_(std::move(t)) {}
  std::int32_t Bold() override {
    return ReadChar(t_, [](const engine::model::EffectiveChar& c) { return Bool(c.bold); });
  }
  void SetBold(bool v) override { WriteChar(t_, [&](CharProps& p) { p.bold = v; }); }
  std::int32_t Underline() override { return ReadChar(t_, UnderlineValue); }
  void SetUnderline(std::int32_t v) override {
    using engine::model::Underline;
    Underline u;
    if (v == True || v == wdUnderlineSingle) u = Underline::Single;
    else if (v == wdUnderlineNone) u = Underline::None;
    else if (v == wdUnderlineDouble) u = Underline::Double;
    else if (v == 2) u = Underline::Words;
    else if (v == 4) u = Underline::Dotted;
    else if (v == 6) u = Underline::Thick;
    else Fail(kErrBadParameter, "The underline value " + std::to_string(v) + " is not available");
    WriteChar(t_, [&](CharProps& p) { p.underline = u; });
  }
  std::int32_t StrikeThrough() override {
    return ReadChar(t_, [](const engine::model::EffectiveChar& c) { return Bool(c.strike); });
  }
  void SetStrikeThrough(bool v) override { WriteChar(t_, [&](CharProps& p) { p.strike = v; }); }
  float Size() override {
    const std::int32_t half = ReadChar(t_, [](const engine::model::EffectiveChar& c) { return c.size; });
    if (half == kUndefined) return static_cast<float>(kUndefined);
    return static_cast<float>(half) / 2.0f;
  }
  void SetSize(float points) override {
    if (!(points >= 1.0f && points <= 1638.0f)) Fail(kErrBadParameter, "The font size is out of range");
    const int half = static_cast<int>(std::lround(points * 2.0f));
    WriteChar(t_, [&](CharProps& p) { p.size = half; });
  }

 private:
  Target t_;
};

std::int32_t AlignmentValue(const engine::model::EffectivePara& p) {
  using engine::model::Justification;
  switch (p.jc) {
    case Justification::Left: return 0;
    case Justification::Center: return 1;
    case Justification::Right: return 2;
    case Justification::Both: return 3;
    case Justification::Distribute: return 4;
  }
  return 0;
}

class ParagraphFormatObj : public ParagraphFormatImpl {
 public:
  explicit ParagraphFormatObj(Target t) : t_(std::move(t)) {}
  std::int32_t Alignment() override { return ReadPara(t_, AlignmentValue); }
  void SetAlignment(std::int32_t v) override {
    using engine::model::Justification;
    static const Justification values[] = {Justification::Left, Justification::Center, Justification::Right,
                                           Justification::Both, Justification::Distribute};
    if (v < 0 || v > 4) Fail(kErrBadParameter, "The alignment " + std::to_string(v) + " is not available");
    WritePara(t_, [&](ParaProps& p) { p.jc = values[v]; });
  }

 private:
  Target t_;
};

std::optional<engine::model::BorderLine>* Side(ParaProps& p, std::int32_t index) {
  switch (index) {
    case wdBorderTop: return &p.borders.top;
    case wdBorderLeft: return &p.borders.left;
    case wdBorderBottom: return &p.borders.bottom;
    case wdBorderRight: return &p.borders.right;
    case wdBorderHorizontal: return &p.borders.between;
    default: return nullptr;
  }
}

const engine::model::BorderLine kSingle{.style = "single", .size = 4};

class BorderObj : public BorderImpl {
 public:
  BorderObj(Target t, std::int32_t index) : t_(std::move(t)), index_(index) {}
  std::int32_t LineStyle() override {
    return ReadPara(t_, [&](const engine::model::EffectivePara& p) {
      ParaProps copy;
      copy.borders = p.borders;
      const auto& side = *Side(copy, index_);
      if (!side || side->style == "none" || side->style == "nil") return wdLineStyleNone;
      if (side->style == "single") return wdLineStyleSingle;
      return kUndefined;
    });
  }
  void SetLineStyle(std::int32_t v) override {
    if (v != wdLineStyleNone && v != wdLineStyleSingle)
      Fail(kErrBadParameter, "The line style " + std::to_string(v) + " is not available");
    WritePara(t_, [&](ParaProps& p) {
      auto& side = *Side(p, index_);
      if (v == wdLineStyleNone) side.reset();
      else side = kSingle;
    });
  }

 private:
  Target t_;
  std::int32_t index_;
};

class BordersObj : public BordersImpl {
 public:
  explicit BordersObj(Target t) : t_(std::move(t)) {}
  bool Enable() override {
    auto drawn = [](const std::optional<engine::model::BorderLine>& b) {
      return b && b->style != "none" && b->style != "nil";
    };
    return ReadPara(t_, [&](const engine::model::EffectivePara& p) {
             return Bool(drawn(p.borders.top) && drawn(p.borders.left) && drawn(p.borders.bottom) &&
                         drawn(p.borders.right));
           }) == True;
  }
  void SetEnable(bool v) override {
    WritePara(t_, [&](ParaProps& p) {
      for (std::int32_t i = wdBorderHorizontal; i <= wdBorderTop; ++i) {
        auto& side = *Side(p, i);
        if (v) side = kSingle;
        else side.reset();
      }
    });
  }
  Border Item(std::int32_t index) override {
    if (index < wdBorderHorizontal || index > wdBorderTop)
      Fail(kErrNoSuchMember, "The border " + std::to_string(index) + " does not exist");
    return Border(std::make_shared<BorderObj>(t_, index));
  }

 private:
  Target t_;
};

// --- Revisions ---------------------------------------------------------------------------------

class RangeObj;

class RevisionObj : public RevisionImpl {
 public:
  RevisionObj(HostPtr host, DocPtr doc, Span span)
      : host_(std::move(host)), doc_(std::move(doc)), bounds_(doc_->NewBounds(span.start, span.end)) {
    const engine::model::RevisionMark* mark = doc_->model.main.AttrsAt(span.start)->Listed();
    kind_ = static_cast<std::int32_t>(mark->kind);
    author_ = mark->author;
    if (mark->date) {
      const auto& d = *mark->date;
      date_ = DateTime{d.year, d.month, d.day, d.hour, d.minute, d.second};
    }
  }
  std::int32_t Type() override { return CheckOpen(*doc_), kind_; }
  std::string Author() override { return CheckOpen(*doc_), author_; }
  std::optional<DateTime> Date() override { return CheckOpen(*doc_), date_; }
  Range GetRange() override;

 private:
  HostPtr host_;
  DocPtr doc_;
  std::shared_ptr<Bounds> bounds_;
  std::int32_t kind_ = 0;
  std::string author_;
  std::optional<DateTime> date_;
};

class RevisionsObj : public RevisionsImpl {
 public:
  RevisionsObj(HostPtr host, DocPtr doc, std::shared_ptr<Bounds> bounds)
      : host_(std::move(host)), doc_(std::move(doc)), bounds_(std::move(bounds)) {}
  std::int32_t Count() override {
    const Listing l = List();
    return l.count;
  }
  Revision Item(std::int32_t index) override {
    const Listing l = List();
    if (index < 1 || index > l.count) Fail(kErrNoSuchMember, "The requested member of the collection does not exist");
    const Story& story = doc_->model.main;
    const Span span = l.collapsed ? l.only : story.RevisionAt(story.NthRevisionStart(l.first + index - 1));
    return Revision(std::make_shared<RevisionObj>(host_, doc_, span));
  }

 private:
  // The revisions overlapping the range, by their index among the story's revision starts, so
  // that counting and fetching one cost O(log n) however many there are.
  struct Listing {
    Pos first = 0;
    std::int32_t count = 0;
    bool collapsed = false;
    Span only;
  };
  Listing List() const {
    CheckOpen(*doc_);
    const Story& story = doc_->model.main;
    const Pos s = std::min(bounds_->start, story.Length()), e = std::min(bounds_->end, story.Length());
    Listing l;
    if (s == e) {
      const std::vector<Span> spans = story.RevisionsOverlapping(s, e);
      l.collapsed = true;
      l.count = static_cast<std::int32_t>(spans.size());
      if (!spans.empty()) l.only = spans.front();
      return l;
    }
    l.first = story.RevisionStartsBefore(s);
    const Span at = story.RevisionAt(s);
    if (at.end > at.start && at.start < s) --l.first;  // the revision holding the start began before it
    l.count = story.RevisionStartsBefore(e) - l.first;
    return l;
  }
  HostPtr host_;
  DocPtr doc_;
  std::shared_ptr<Bounds> bounds_;
};

class ParagraphsObj : public ParagraphsImpl {
 public:
  ParagraphsObj(DocPtr doc, std::shared_ptr<Bounds> bounds) : doc_(std::move(doc)), bounds_(std::move(bounds)) {}
  std::int32_t Count() override {
    CheckOpen(*doc_);
    const Pos s = bounds_->start, e = bounds_->end;
    if (e <= s) return 1;
    const Story& story = doc_->model.main;
    return story.ParagraphEndsBefore(e - 1) - story.ParagraphEndsBefore(s) + 1;
  }

 private:
  DocPtr doc_;
  std::shared_ptr<Bounds> bounds_;
};

// --- Ranges and the selection ---------------------------------------------------------------

std::int32_t InformationOf(EmbeddedHost::Impl& host, Doc& doc, Pos start, Pos end, std::int32_t type) {
  CheckOpen(doc);
  switch (type) {
    case wdActiveEndPageNumber: return host.Layout(doc).PageOf(end);
    case wdNumberOfPagesInDocument: return host.Layout(doc).PageCount();
    case wdWithInTable: {
      const Pos last = end > start ? end - 1 : start;
      return Bool(TableDepthAt(doc, start) > 0 || TableDepthAt(doc, last) > 0);
    }
    case wdAtEndOfRowMarker: return Bool(start == end && IsRowMark(doc, start));
    default: break;
  }
  Fail(kErrBadParameter, "The information " + std::to_string(type) + " is not available");
}

void SetStartOf(const Doc& doc, Bounds& b, std::int32_t v) {
  b.start = CheckPosition(doc, v);
  if (b.start > b.end) b.end = b.start;
}
void SetEndOf(const Doc& doc, Bounds& b, std::int32_t v) {
  b.end = CheckPosition(doc, v);
  if (b.end < b.start) b.start = b.end;
}

class RangeObj : public RangeImpl {
 public:
  RangeObj(HostPtr host, DocPtr doc, Pos start, Pos end, bool of_selection = false)
      : host_(std::move(host)), doc_(std::move(doc)), bounds_(doc_->NewBounds(start, end)),
        of_selection_(of_selection) {}
  // Over bounds that already exist (the selection's own), so that edits through it move them.
  RangeObj(HostPtr host, DocPtr doc, std::shared_ptr<Bounds> bounds)
      : host_(std::move(host)), doc_(std::move(doc)), bounds_(std::move(bounds)), of_selection_(true) {}

  std::int32_t Start() override { return CheckOpen(*doc_), bounds_->start; }
  void SetStart(std::int32_t v) override { CheckOpen(*doc_), SetStartOf(*doc_, *bounds_, v); }
  std::int32_t End() override { return CheckOpen(*doc_), bounds_->end; }
  void SetEnd(std::int32_t v) override { CheckOpen(*doc_), SetEndOf(*doc_, *bounds_, v); }
  std::string Text() override { return CheckOpen(*doc_), TextOf(*doc_, bounds_->start, bounds_->end); }
  host::Revisions Revisions() override {
    CheckOpen(*doc_);
    return host::Revisions(std::make_shared<RevisionsObj>(host_, doc_, bounds_));
  }
  host::Paragraphs Paragraphs() override {
    CheckOpen(*doc_);
    return host::Paragraphs(std::make_shared<ParagraphsObj>(doc_, bounds_));
  }
  std::int32_t Information(std::int32_t type) override {
    return InformationOf(*host_, *doc_, bounds_->start, bounds_->end, type);
  }
  void InsertAfter(const std::string& text) override {
    CheckOpen(*doc_);
    const Pos start = bounds_->start;
    const Span s = InsertText(*doc_, bounds_->end, text);
    bounds_->start = std::min(start, s.start);
    bounds_->end = std::max(bounds_->end, s.end);
  }
  void InsertBefore(const std::string& text) override {
    CheckOpen(*doc_);
    const Pos end = bounds_->end;
    const bool collapsed = bounds_->start == bounds_->end;
    const Span s = InsertText(*doc_, bounds_->start, text);
    bounds_->start = s.start;
    if (collapsed) bounds_->end = s.end;
    else bounds_->end = std::max(bounds_->end, end);
  }
  void Delete() override {
    CheckOpen(*doc_);
    DeleteRange(*doc_, bounds_->start, bounds_->end);
  }
  std::int32_t Bold() override { return MakeFont()->Bold(); }
  void SetBold(bool v) override { MakeFont()->SetBold(v); }
  host::Font Font() override { return CheckOpen(*doc_), host::Font(MakeFont()); }
  host::ParagraphFormat ParagraphFormat() override {
    CheckOpen(*doc_);
    return host::ParagraphFormat(std::make_shared<ParagraphFormatObj>(Target{host_, doc_, bounds_}));
  }
  host::Borders Borders() override {
    CheckOpen(*doc_);
    return host::Borders(std::make_shared<BordersObj>(Target{host_, doc_, bounds_}));
  }

  const DocPtr& doc() const { return doc_; }
  const std::shared_ptr<Bounds>& bounds() const { return bounds_; }
  bool of_selection() const { return of_selection_; }

 private:
  std::shared_ptr<FontObj> MakeFont() { return std::make_shared<FontObj>(Target{host_, doc_, bounds_}); }

  HostPtr host_;
  DocPtr doc_;
  std::shared_ptr<Bounds> bounds_;
  bool of_selection_;
};

Range RevisionObj::GetRange() {
  CheckOpen(*doc_);
  return Range(std::make_shared<RangeObj>(host_, doc_, bounds_->start, bounds_->end));
}

class SelectionObj : public SelectionImpl {
 public:
  SelectionObj(HostPtr host, DocPtr doc) : host_(std::move(host)), doc_(std::move(doc)), b_(doc_->selection) {}

  std::int32_t Start() override { return Open(), b_->start; }
  void SetStart(std::int32_t v) override { Open(), SetStartOf(*doc_, *b_, v); }
  std::int32_t End() override { return Open(), b_->end; }
  void SetEnd(std::int32_t v) override { Open(), SetEndOf(*doc_, *b_, v); }
  std::string Text() override { return Open(), TextOf(*doc_, b_->start, b_->end); }
  host::Range Range() override {
    Open();
    return host::Range(std::make_shared<RangeObj>(host_, doc_, b_->start, b_->end, true));
  }
  std::int32_t Information(std::int32_t type) override {
    return InformationOf(*host_, *doc_, b_->start, b_->end, type);
  }
  void Collapse(std::int32_t direction) override {
    Open();
    if (direction == wdCollapseEnd) {
      const Pos length = doc_->Length();
      b_->start = b_->end == length && length > 0 ? length - 1 : b_->end;
      b_->end = b_->start;
    } else if (direction == wdCollapseStart) {
      b_->end = b_->start;
    } else {
      Fail(kErrBadParameter, "The collapse direction " + std::to_string(direction) + " is not available");
    }
  }
  // Moves the start to the start of the `unit` holding it; the end along unless extending.
  std::int32_t ToStartOf(std::int32_t unit, std::int32_t extend) {
    Open();
    CheckExtend(extend);
    const Pos old = b_->start;
    const Pos to = UnitAt(*host_, *doc_, unit, b_->start).start;
    b_->start = to;
    if (extend == wdMove) b_->end = to;
    return to - old;
  }
  void WholeStory() override {
    Open();
    b_->start = 0;
    b_->end = doc_->Length();
  }
  // HomeKey is StartOf with Word's other default unit.
  std::int32_t HomeKey(const HomeKeyArgs& args) override { return ToStartOf(args.Unit, args.Extend); }
  std::int32_t StartOf(const UnitExtend& args) override { return ToStartOf(args.Unit, args.Extend); }
  std::int32_t EndOf(const UnitExtend& args) override {
    Open();
    CheckExtend(args.Extend);
    const Pos old = b_->end;
    // The unit holding the end: for lines the character at the end (where the insertion
    // point shows), for the other units the last selected character.
    const Pos probe = args.Unit == wdLine || b_->end == b_->start ? b_->end : b_->end - 1;
    Pos to = UnitAt(*host_, *doc_, args.Unit, probe).end;
    if (args.Unit == wdLine && to > 0 && to > b_->start && IsParagraphEnd(to - 1)) --to;
    to = std::max(to, b_->end);
    if (args.Extend == wdMove) {
      const Pos length = doc_->Length();
      if (to == length && length > 0) to = length - 1;  // an insertion point stands before the final mark
      b_->start = to;
    }
    b_->end = to;
    return to - old;
  }
  std::int32_t MoveLeft(const MoveArgs& args) override { return Move(args, -1); }
  std::int32_t MoveRight(const MoveArgs& args) override { return Move(args, +1); }
  host::Range GoTo(const GoToArgs& args) override {
    Open();
    if (args.What != wdGoToPage || args.Which != wdGoToAbsolute)
      Fail(kErrBadParameter, "Only absolute page targets are available");
    engine::layout::DocumentLayout& layout = host_->Layout(*doc_);
    const std::int32_t page = std::clamp(args.Count, 1, layout.PageCount());
    const Pos at = layout.PageStart(page);
    b_->start = b_->end = at;
    return host::Range(std::make_shared<RangeObj>(host_, doc_, at, at));
  }
  Revision NextRevision(bool wrap) override {
    Open();
    const Story& story = doc_->model.main;
    const Pos from = b_->end;
    Pos at = story.NthRevisionStart(story.RevisionStartsBefore(from));
    if (at >= story.Length() && wrap) at = story.NthRevisionStart(0);
    if (at >= story.Length()) return Revision();
    const Span span = story.RevisionAt(at);
    b_->start = span.start;
    b_->end = span.end;
    return Revision(std::make_shared<RevisionObj>(host_, doc_, span));
  }
  void InsertBefore(const std::string& text) override { SelectionRange().InsertBefore(text); }
  void InsertAfter(const std::string& text) override { SelectionRange().InsertAfter(text); }
  host::Font Font() override {
    Open();
    return host::Font(std::make_shared<FontObj>(Target{host_, doc_, b_}));
  }

 private:
  void Open() const { CheckOpen(*doc_); }
  static void CheckExtend(std::int32_t extend) {
    if (extend != wdMove && extend != wdExtend)
      Fail(kErrBadParameter, "The movement " + std::to_string(extend) + " is not available");
  }
  bool IsParagraphEnd(Pos p) const {
    const char16_t c = doc_->model.main.CharAt(p);
    return c == engine::model::kParagraphMark || c == engine::model::kCellOrRowMark;
  }
  // The selection's own bounds as a range object, so that inserting extends the selection.
  RangeObj SelectionRange() {
    Open();
    return RangeObj(host_, doc_, b_);
  }
  std::int32_t Move(const MoveArgs& args, int dir) {
    Open();
    CheckExtend(args.Extend);
    if (args.Unit != wdCharacter)
      Fail(kErrBadParameter, "Moving by the unit " + std::to_string(args.Unit) + " is not available");
    const Pos length = doc_->Length();
    std::int32_t count = std::max(0, args.Count);
    std::int32_t moved = 0;
    if (args.Extend == wdMove) {
      Pos at = dir < 0 ? b_->start : b_->end;
      if (b_->start != b_->end && count > 0) {
        --count;  // the first step collapses a selection
        ++moved;
      }
      for (; count > 0; --count) {
        const Pos next = at + dir;
        if (next < 0 || next > length - 1) break;
        at = next;
        ++moved;
      }
      b_->start = b_->end = at;
      return dir * moved;
    }
    for (; count > 0; --count) {
      if (dir > 0) {
        if (b_->end >= length) break;
        ++b_->end;
      } else if (b_->end > b_->start) {
        --b_->end;
      } else {
        if (b_->start == 0) break;
        --b_->start;
      }
      ++moved;
    }
    return dir * moved;
  }

  HostPtr host_;
  DocPtr doc_;
  std::shared_ptr<Bounds> b_;
};


// --- Windows, options ---------------------------------------------------------------------------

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
    if (v < 1 || v > 7) Fail(kErrBadParameter, "The view type " + std::to_string(v) + " is not available");
    St().view_type = v;
  }

 private:
  DocumentState& St() {
    CheckOpen(*doc_);
    return doc_->recorded;
  }
  DocPtr doc_;
};

class PaneObj : public PaneImpl {
 public:
  explicit PaneObj(DocPtr doc) : doc_(std::move(doc)) {}
  host::View View() override { return CheckOpen(*doc_), host::View(std::make_shared<ViewObj>(doc_)); }

 private:
  DocPtr doc_;
};

class WindowObj : public WindowImpl {
 public:
  explicit WindowObj(DocPtr doc) : doc_(std::move(doc)) {}
  host::View View() override { return CheckOpen(*doc_), host::View(std::make_shared<ViewObj>(doc_)); }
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

class OptionsObj : public OptionsImpl {
 public:
  explicit OptionsObj(HostPtr host) : host_(std::move(host)) {}
  std::int32_t Get(RevisionOption o) override { return Field(o); }
  void Set(RevisionOption o, std::int32_t v) override { Field(o) = v; }

 private:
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
      case RevisionOption::RevisedLinesColor: break;
    }
    return m.revised_lines_color;
  }

  HostPtr host_;
};

// --- Documents --------------------------------------------------------------------------------

class DocumentObj : public DocumentImpl {
 public:
  DocumentObj(HostPtr host, DocPtr doc) : host_(std::move(host)), doc_(std::move(doc)) {}
  std::string FullName() override { return Open(), doc_->full_name; }
  std::string Name() override { return Open(), doc_->name; }
  host::Range Content() override { return WholeRange(); }
  host::Range WholeRange() override {
    Open();
    return host::Range(std::make_shared<RangeObj>(host_, doc_, 0, doc_->Length()));
  }
  host::Range PartRange(const RangeArgs& args) override {
    Open();
    Bounds b{0, doc_->Length()};
    SetStartOf(*doc_, b, args.Start);
    SetEndOf(*doc_, b, args.End);
    return host::Range(std::make_shared<RangeObj>(host_, doc_, b.start, b.end));
  }
  bool TrackRevisions() override { return Open(), doc_->recorded.track_revisions; }
  void SetTrackRevisions(bool v) override {
    Open();
    doc_->recorded.track_revisions = v;
    if (doc_->model.defs->settings.track_revisions != v) doc_->model.MutableDefs().settings.track_revisions = v;
  }
  bool PrintRevisions() override { return Open(), doc_->recorded.print_revisions; }
  void SetPrintRevisions(bool v) override { Open(), doc_->recorded.print_revisions = v; }
  bool ShowRevisions() override { return Open(), doc_->recorded.show_revisions; }
  void SetShowRevisions(bool v) override { Open(), doc_->recorded.show_revisions = v; }
  void Repaginate() override {
    Open();
    // Pages are laid out when they are first asked for, from the text as it then stands; so
    // repaginating only needs a layout to be there, not its pages now.
    if (!host_->options.layout) Fail(kErrCommandFailed, "No page layout is available in this word processor");
    ++doc_->recorded.repaginate_calls;
  }
  void PrintOut() override {
    Open();
    if (!host_->options.printer) Fail(kErrCommandFailed, "No printer is available");
    engine::layout::DocumentLayout& layout = host_->Layout(*doc_);
    RevisionDisplay display{doc_->recorded.show_revisions, doc_->recorded.print_revisions, host_->app.options};
    host_->options.printer(PrintJob{doc_->model, layout, doc_->name, display});
    ++doc_->recorded.print_calls;
  }
  void Close(const CloseArgs& args) override {
    Open();
    if (args.SaveChanges != wdDoNotSaveChanges)
      Fail(kErrCommandFailed, "The embedded host does not save documents; close with wdDoNotSaveChanges");
    host_->CloseDocument(doc_);
  }

 private:
  void Open() const { CheckOpen(*doc_); }
  HostPtr host_;
  DocPtr doc_;
};

class DocumentsObj : public DocumentsImpl {
 public:
  explicit DocumentsObj(HostPtr host) : host_(std::move(host)) {}
  Document Add() override {
    engine::model::Document blank = host_->normal;
    auto doc = host_->AddDocument(std::move(blank), "");
    return Document(std::make_shared<DocumentObj>(host_, doc));
  }
  std::int32_t Count() override { return static_cast<std::int32_t>(host_->docs.size()); }
  Document Item(const std::string& name) override {
    DocPtr doc = host_->Find(name);
    if (!doc) Fail(kErrNoSuchMember, "No open document is named " + name);
    return Document(std::make_shared<DocumentObj>(host_, doc));
  }
  Document ItemAt(std::int32_t index) override {
    if (index < 1 || index > Count()) Fail(kErrNoSuchMember, "The requested member of the collection does not exist");
    return Document(std::make_shared<DocumentObj>(host_, host_->docs[static_cast<std::size_t>(index - 1)]));
  }

 private:
  HostPtr host_;
};

// --- AutoText ---------------------------------------------------------------------------------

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
  Range Insert(const InsertEntryArgs& args) override {
    Live();
    auto* where = dynamic_cast<RangeObj*>(args.Where.impl().get());
    if (where == nullptr) Fail(kErrObjectNotSet, "AutoTextEntry.Insert needs a range of this word processor");
    Doc& doc = *where->doc();
    CheckOpen(doc);
    Bounds& b = *where->bounds();
    const bool is_selection = where->of_selection() && b.start == doc.selection->start && b.end == doc.selection->end;
    Span placed;
    if (args.RichText) {
      placed = InsertEntry(doc, b.start, b.end, entry_->content);
    } else {
      const Pos at = std::min(b.start, std::max(0, doc.Length() - 1));
      placed = Replace(doc, b.start, b.end, PlainText(doc, at, Value()));
    }
    b.start = placed.start;
    b.end = placed.end;
    if (is_selection) {
      doc.selection->start = placed.start;
      doc.selection->end = placed.end;
    }
    return Range(std::make_shared<RangeObj>(host_, where->doc(), placed.start, placed.end));
  }
  void Delete() override {
    Live();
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
  AutoTextEntry Add(const AddEntryArgs& args) override {
    if (args.Name.empty()) Fail(kErrBadParameter, "An AutoText entry needs a name");
    auto* range = dynamic_cast<RangeObj*>(args.Range.impl().get());
    if (range == nullptr) Fail(kErrObjectNotSet, "AutoTextEntries.Add needs a range of this word processor");
    CheckOpen(*range->doc());
    auto entry = std::make_shared<StoredEntry>();
    entry->name = args.Name;
    entry->content = Capture(*range->doc(), range->bounds()->start, range->bounds()->end);
    auto& list = host_->entries;
    for (auto& old : list)
      if (old->name == args.Name) {
        old->deleted = true;
        old = entry;
        return AutoTextEntry(std::make_shared<EntryObj>(host_, entry));
      }
    list.push_back(entry);
    return AutoTextEntry(std::make_shared<EntryObj>(host_, entry));
  }
  std::int32_t Count() override { return static_cast<std::int32_t>(host_->entries.size()); }
  AutoTextEntry Item(const std::string& name) override {
    for (auto& e : host_->entries)
      if (e->name == name) return AutoTextEntry(std::make_shared<EntryObj>(host_, e));
    Fail(kErrNoSuchMember, "No AutoText entry is named " + name);
  }
  AutoTextEntry ItemAt(std::int32_t index) override {
    if (index < 1 || index > Count()) Fail(kErrNoSuchMember, "The requested member of the collection does not exist");
    return AutoTextEntry(std::make_shared<EntryObj>(host_, host_->entries[static_cast<std::size_t>(index - 1)]));
  }

 private:
  HostPtr host_;
};

class TemplateObj : public TemplateImpl {
 public:
  explicit TemplateObj(HostPtr host) : host_(std::move(host)) {}
  host::AutoTextEntries AutoTextEntries() override {
    return host::AutoTextEntries(std::make_shared<EntriesObj>(host_));
  }

 private:
  HostPtr host_;
};

// --- The application --------------------------------------------------------------------------

class ApplicationObj : public ApplicationImpl {
 public:
  explicit ApplicationObj(std::weak_ptr<EmbeddedHost::Impl> host) : host_(std::move(host)) {}
  Document ActiveDocument() override { return Document(std::make_shared<DocumentObj>(H(), H()->Active())); }
  Window ActiveWindow() override { return Window(std::make_shared<WindowObj>(H()->Active())); }
  host::Selection Selection() override { return host::Selection(std::make_shared<SelectionObj>(H(), H()->Active())); }
  host::Documents Documents() override { return host::Documents(std::make_shared<DocumentsObj>(H())); }
  host::Options Options() override { return host::Options(std::make_shared<OptionsObj>(H())); }
  Template NormalTemplate() override { return Template(std::make_shared<TemplateObj>(H())); }
  bool Visible() override { return H()->app.visible; }
  void SetVisible(bool v) override {
    HostPtr h = H();
    const bool was = h->app.visible;
    h->app.visible = v;
    if (v && !was && h->options.shown) h->options.shown();
  }
  bool ScreenUpdating() override { return H()->app.screen_updating; }
  void SetScreenUpdating(bool v) override { H()->app.screen_updating = v; }
  void ScreenRefresh() override { ++H()->app.screen_refresh_calls; }

 private:
  HostPtr H() const {
    HostPtr h = host_.lock();
    if (!h) Fail(kErrCannotCreateObject, "The word processor is no longer running");
    return h;
  }
  // Weak: the host's objects hold the host, and the host holds nothing of the application.
  std::weak_ptr<EmbeddedHost::Impl> host_;
};

class ObjectTableObj : public ObjectTable {
 public:
  explicit ObjectTableObj(std::function<host::Application()> app) : app_(std::move(app)) {}
  host::Application GetObject(std::string_view prog_id) override {
    if (prog_id != "Word.Application")
      Fail(kErrCannotCreateObject, "ActiveX component can't create object: " + std::string(prog_id));
    return app_();
  }

 private:
  std::function<host::Application()> app_;
};

engine::model::DateTime Now() {
  const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace

// --- The host's state ---------------------------------------------------------------------------

EmbeddedHost::Impl::Impl(HostOptions o) : options(std::move(o)) {
  if (!options.clock) options.clock = Now;
  app.options = {.inserted_text_mark = wdInsertedTextMarkUnderline,
                 .inserted_text_color = wdByAuthor,
                 .deleted_text_mark = wdDeletedTextMarkStrikeThrough,
                 .deleted_text_color = wdByAuthor,
                 .revised_properties_mark = wdRevisedPropertiesMarkNone,
                 .revised_properties_color = wdByAuthor,
                 .revised_lines_mark = wdRevisedLinesMarkOutsideBorder,
                 .revised_lines_color = wdAuto};
}

std::shared_ptr<Doc> EmbeddedHost::Impl::Active() const {
  if (activation.empty()) Fail(kErrCommandFailed, "This command is not available because no document is open");
  return activation.back();
}

std::shared_ptr<Doc> EmbeddedHost::Impl::Find(const std::string& name) const {
  for (const auto& d : docs)
    if (d->full_name == name) return d;
  for (const auto& d : docs)
    if (d->name == name) return d;
  return nullptr;
}

void EmbeddedHost::Impl::Activate(const std::shared_ptr<Doc>& doc) {
  activation.erase(std::remove(activation.begin(), activation.end(), doc), activation.end());
  activation.push_back(doc);
}

std::shared_ptr<Doc> EmbeddedHost::Impl::AddDocument(engine::model::Document model, const std::string& full_name) {
  auto doc = std::make_shared<Doc>();
  doc->serial = next_serial++;
  doc->model = std::move(model);
  if (full_name.empty()) {
    doc->name = doc->full_name = "Document" + std::to_string(++untitled);
  } else {
    doc->full_name = full_name;
    doc->name = FileNamePart(full_name);
  }
  doc->recorded.full_name = doc->full_name;
  doc->recorded.name = doc->name;
  doc->recorded.track_revisions = doc->model.defs->settings.track_revisions;
  doc->live.push_back(doc->selection);
  doc->options = &options;
  docs.push_back(doc);
  Activate(doc);
  return doc;
}

void EmbeddedHost::Impl::CloseDocument(const std::shared_ptr<Doc>& doc) {
  doc->closed = true;
  docs.erase(std::remove(docs.begin(), docs.end(), doc), docs.end());
  activation.erase(std::remove(activation.begin(), activation.end(), doc), activation.end());
  doc->layout.reset();
}

engine::layout::DocumentLayout& EmbeddedHost::Impl::Layout(Doc& doc) {
  if (!options.layout) Fail(kErrCommandFailed, "No page layout is available in this word processor");
  if (!doc.layout) {
    doc.layout = options.layout();
    doc.layout->Rebuild(doc.model);
  } else if (doc.layout_dirty && doc.edits_since_layout == 1) {
    doc.layout->Update(doc.model, doc.last_edit);
  } else if (doc.layout_dirty) {
    doc.layout->Rebuild(doc.model);
  }
  doc.layout_dirty = false;
  doc.edits_since_layout = 0;
  return *doc.layout;
}

// --- EmbeddedHost -------------------------------------------------------------------------------

LayoutFactory FixedMetricLayout(int units_per_line, int lines_per_page) {
  return [=] { return engine::layout::MakeFixedMetricLayout(units_per_line, lines_per_page); };
}

EmbeddedHost::EmbeddedHost(HostOptions options) : impl_(std::make_shared<Impl>(std::move(options))) {
  std::weak_ptr<Impl> weak = impl_;
  objects_ = std::make_unique<ObjectTableObj>([weak] { return host::Application(std::make_shared<ApplicationObj>(weak)); });
}

EmbeddedHost::~EmbeddedHost() = default;

void EmbeddedHost::Open(engine::model::Document doc, const std::string& full_name, SelectionSpan selection) {
  if (doc.main.Empty() || doc.main.CharAt(doc.main.Length() - 1) != engine::model::kParagraphMark) {
    auto a = std::make_shared<Attributes>();
    a->props = std::make_shared<CharProps>();
    auto mark = std::make_shared<MarkProps>();
    mark->para = std::make_shared<ParaProps>();
    a->mark = mark;
    doc.main.Append(u"\r", a);
  }
  if (!impl_->have_template) {
    // The Normal template: the opened document's definitions and page setup; a new document
    // starts as one empty paragraph whose mark carries the last section's page setup.
    engine::model::Document normal;
    normal.defs = doc.defs;
    if (normal.defs->settings.track_revisions) normal.MutableDefs().settings.track_revisions = false;
    const AttrPtr& last = doc.main.AttrsAt(doc.main.Length() - 1);
    auto a = std::make_shared<Attributes>();
    a->props = std::make_shared<CharProps>();
    auto mark = std::make_shared<MarkProps>();
    auto para = std::make_shared<ParaProps>();
    if (last->mark && last->mark->para) para->section = last->mark->para->section;
    mark->para = para;
    a->mark = mark;
    normal.main.Append(u"\r", a);
    impl_->normal = std::move(normal);
    impl_->have_template = true;
  }
  auto d = impl_->AddDocument(std::move(doc), full_name);
  Bounds b{0, d->Length()};
  SetStartOf(*d, b, selection.Start);
  SetEndOf(*d, b, selection.End);
  *d->selection = b;
}

host::Application EmbeddedHost::Application() { return objects_->GetObject("Word.Application"); }

host::ObjectTable& EmbeddedHost::Objects() { return *objects_; }

std::vector<std::string> EmbeddedHost::DocumentNames() const {
  std::vector<std::string> names;
  for (const auto& d : impl_->docs) names.push_back(d->name);
  return names;
}

namespace {
const Doc& Named(const EmbeddedHost::Impl& impl, const std::string& name) {
  auto d = impl.Find(name);
  if (!d) Fail(kErrNoSuchMember, "No open document is named " + name);
  return *d;
}
}  // namespace

const engine::model::Document& EmbeddedHost::Model(const std::string& name) const { return Named(*impl_, name).model; }

const engine::model::Document& EmbeddedHost::ActiveModel() const { return impl_->Active()->model; }

DocumentState EmbeddedHost::State(const std::string& name) const {
  const Doc& d = Named(*impl_, name);
  DocumentState s = d.recorded;
  s.selection = {d.selection->start, d.selection->end};
  return s;
}

ApplicationState EmbeddedHost::AppState() const { return impl_->app; }

std::vector<std::string> EmbeddedHost::EntryNames() const {
  std::vector<std::string> names;
  for (const auto& e : impl_->entries) names.push_back(e->name);
  return names;
}

const engine::model::Document& EmbeddedHost::Entry(const std::string& name) const {
  for (const auto& e : impl_->entries)
    if (e->name == name) return e->content;
  Fail(kErrNoSuchMember, "No AutoText entry is named " + name);
}

}  // namespace host::embedded
