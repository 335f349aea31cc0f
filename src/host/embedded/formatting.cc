// Character and paragraph formatting over a range or the selection: Font, ParagraphFormat,
// Borders and Border, each read as the styles and the direct formatting make it.

#include <cmath>
#include <optional>
#include <vector>

#include "engine/model/resolve.h"
#include "host/embedded/objects.h"

namespace host::embedded {

using engine::model::CharProps;
using engine::model::MarkProps;
using engine::model::ParaProps;

namespace {

// The value the parts of a stretch agree on, or kUndefined when they differ (or there are none).
class Agreement {
 public:
  // The first value is kept and each later one must equal it: 1, 1 gives 1, while 1, 0 gives
  // kUndefined. Once the parts differ, the result stays kUndefined, since a later value either
  // differs from it or is kUndefined itself.
  void Add(std::int32_t v) {
    value_ = first_ || v == value_ ? v : kUndefined;
    first_ = false;
  }
  std::int32_t Value() const { return value_; }

 private:
  std::int32_t value_ = kUndefined;
  bool first_ = true;
};

// Reads one character property, as the styles and the direct formatting make it, over
// [start, end) (an insertion point: the character after it): its value when all agree, else
// kUndefined.
template <class F>
std::int32_t ReadChar(const Anchor& t, F value_of) {
  // The bounds are read once, so the whole walk uses one fixed stretch.
  const Span s = t.Get();
  const Story& story = t.doc->model.main;
  // An insertion point is widened to one character, but not past the story: at position 12 of 12
  // the stretch stays empty, nothing is added, and the answer is kUndefined.
  const Pos end = s.end > s.start ? s.end : std::min(s.start + 1, t.doc->Length());
  const engine::model::Resolver resolver(t.doc->model.defs);
  Agreement agreed;
  // The empty span makes the first run look up its paragraph, since any position is at or past 0.
  Span para{0, 0};
  const ParaProps* para_props = nullptr;
  story.ForEachRun(s.start, end, [&](Pos at, std::u16string_view, const Attributes& a) {
    // Runs come in story order, so the paragraph is looked up again only when a run starts at or
    // past the end of the one held. With [0, 6) held, a run at 4 reuses it and a run at 6 moves
    // on.
    if (at >= para.end) {
      para = story.ParagraphAt(at);
      const auto& mark = story.AttrsAt(para.end - 1)->mark;
      para_props = mark && mark->para ? mark->para.get() : nullptr;
    }
    // The paragraph takes part because its style can set character formatting too; a null pointer
    // stands for a mark without paragraph properties.
    agreed.Add(value_of(resolver.Char(*a.props, para_props)));
  });
  return agreed.Value();
}

// The same pointers member by member, the character properties apart.
bool SameBesideProps(const Attributes& x, const Attributes& y) {
  // Equal content behind two different pointers counts as different. That costs one more object at
  // worst and never yields a wrong match.
  return x.insertion == y.insertion && x.deletion == y.deletion && x.change == y.change && x.mark == y.mark &&
         x.object == y.object && x.note == y.note && x.hyperlink == y.hyperlink && x.comments == y.comments;
}

// `old` with `props`: one the host made recently when it is the same, else a new one. At most
// one of those kept is the same (one is kept only when none was), so the newest are looked at
// first: formatting applied again is mostly what was applied last.
AttrPtr WithProps(EmbeddedHost::Impl& host, const Attributes& old, const CharProps& props) {
  constexpr std::size_t kKept = 8;
  auto& made = host.formatted;
  for (auto it = made.rbegin(); it != made.rend(); ++it) {
    const AttrPtr& a = *it;
    // Character properties are compared by value, unlike the other members, because each caller
    // arrives with a freshly changed copy.
    if (*a->props != props) continue;
    if (SameBesideProps(old, *a)) return a;
  }
  auto a = std::make_shared<Attributes>(old);
  a->props = std::make_shared<CharProps>(props);
  // Newest entries sit at the back, so the front one is the oldest made. A hit does not move its
  // entry, so entries leave by age, not by last use. The list belongs to the host and serves all
  // its documents, so attributes kept here must not be changed afterwards.
  if (made.size() == kKept) made.erase(made.begin());
  made.push_back(a);
  return a;
}

// Applies `change` to a copy of each run's direct properties. Values that come from styles are not
// written into the run; only what `change` sets becomes direct formatting.
template <class F>
void WriteChar(const Anchor& t, F change) {
  const Span s = t.Get();
  if (s.end <= s.start) return;  // formatting of an insertion point applies to text typed there
  t.doc->model.main.MapAttrs(s.start, s.end, [&](const AttrPtr& old) {
    CharProps props = *old->props;
    change(props);
    // Handing back the same pointer leaves an unaffected run as it was and keeps it out of the
    // list of recent attributes.
    if (props == *old->props) return old;
    return WithProps(*t.host, *old, props);
  });
  // Both lengths are equal because formatting changes no text: for [3, 8) the call reports 5
  // characters replaced by 5.
  t.doc->Edited(s.start, s.end - s.start, s.end - s.start);
}

// Calls fn(position of the mark) for each paragraph with a character in [start, end).
template <class F>
void ForEachParagraphMark(const Doc& doc, Span s, F fn) {
  const Story& story = doc.model.main;
  // The end is exclusive, so a range that stops right after a paragraph mark does not reach into
  // the next paragraph.
  const Pos last = s.end > s.start ? s.end - 1 : s.start;
  // The number of paragraph ends before a position is the index of its paragraph. In "ab\rcd\r"
  // the range [1, 4) gives from = 0 and to = 1, hence the marks at 2 and 5. Clamping to Length() -
  // 1 puts an insertion point at the very end into the last paragraph.
  const Pos from = story.ParagraphEndsBefore(std::min(s.start, doc.Length() - 1));
  const Pos to = story.ParagraphEndsBefore(std::min(last, doc.Length() - 1));
  for (Pos k = from; k <= to; ++k) fn(story.NthParagraphEnd(k));
}

// Reads one paragraph property, as the styles and the direct formatting make it, over the
// paragraphs of the range: its value when all agree, else kUndefined.
template <class F>
std::int32_t ReadPara(const Anchor& t, F value_of) {
  const engine::model::Resolver resolver(t.doc->model.defs);
  Agreement agreed;
  ForEachParagraphMark(*t.doc, t.Get(), [&](Pos m) {
    const auto& mark = t.doc->model.main.AttrsAt(m)->mark;
    // A mark without paragraph properties still counts: it is resolved from empty ones, so the
    // defaults and styles decide its value.
    agreed.Add(value_of(resolver.Para(mark && mark->para ? *mark->para : ParaProps{})));
  });
  return agreed.Value();
}

// Unlike WriteChar, this also acts on an insertion point, whose paragraph is formatted as a whole.
template <class F>
void WritePara(const Anchor& t, F change) {
  // The marks are collected first so that the story is not changed while it is being walked. The
  // positions stay good because attributes change and text does not.
  std::vector<Pos> marks;
  ForEachParagraphMark(*t.doc, t.Get(), [&](Pos m) { marks.push_back(m); });
  for (Pos m : marks) {
    t.doc->model.main.MapAttrs(m, m + 1, [&](const AttrPtr& old) {
      // The mark, its paragraph properties and the attributes may be shared with other places, so
      // each level is copied before it is changed. Missing levels start out empty.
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

// Reading knows more kinds than SetUnderline accepts: a dashed underline reads as 7, but setting 7
// fails with kErrBadParameter.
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

// Holds only the anchor and no formatting, so each call works on the document as it stands then.
class FontObj : public FontImpl {
 public:
  explicit FontObj(Anchor t) : t_(std::move(t)) {}
  std::int32_t Bold() override {
    return ReadChar(t_, [](const engine::model::EffectiveChar& c) { return Bool(c.bold); });
  }
  void SetBold(bool v) override { WriteChar(t_, [&](CharProps& p) { p.bold = v; }); }
  std::int32_t Underline() override { return ReadChar(t_, UnderlineValue); }
  void SetUnderline(std::int32_t v) override {
    using engine::model::Underline;
    Underline u;
    // The kind is settled before any run is touched, so an unknown value fails and leaves the
    // document unchanged. True is taken as a single underline.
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
    // The model keeps sizes in half points: 21 is returned as 10.5.
    const std::int32_t half = ReadChar(t_, [](const engine::model::EffectiveChar& c) { return c.size; });
    // The marker for mixed sizes must leave before the division, or the caller would receive half
    // of it.
    if (half == kUndefined) return static_cast<float>(kUndefined);
    return static_cast<float>(half) / 2.0f;
  }
  void SetSize(float points) override {
    // Written as a negated range test so that NaN, for which every comparison is false, is refused
    // as well.
    if (!(points >= 1.0f && points <= 1638.0f)) Fail(kErrBadParameter, "The font size is out of range");
    // Rounds to the nearest half point: 10.3 becomes 20.6, is stored as 21 and reads back as 10.5.
    const int half = static_cast<int>(std::lround(points * 2.0f));
    WriteChar(t_, [&](CharProps& p) { p.size = half; });
  }

 private:
  Anchor t_;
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
  explicit ParagraphFormatObj(Anchor t) : t_(std::move(t)) {}
  std::int32_t Alignment() override { return ReadPara(t_, AlignmentValue); }
  void SetAlignment(std::int32_t v) override {
    using engine::model::Justification;
    // The index is the number AlignmentValue returns for the same entry; the two must be kept in
    // step.
    static const Justification values[] = {Justification::Left, Justification::Center, Justification::Right,
                                           Justification::Both, Justification::Distribute};
    // Guards the array index below, and fails before any paragraph is changed.
    if (v < 0 || v > 4) Fail(kErrBadParameter, "The alignment " + std::to_string(v) + " is not available");
    WritePara(t_, [&](ParaProps& p) { p.jc = values[v]; });
  }

 private:
  Anchor t_;
};

// The pointer leads into `p` and lives no longer than it. Callers dereference it unchecked, so
// they must pass one of the five indexes handled here.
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
  BorderObj(Anchor t, std::int32_t index) : t_(std::move(t)), index_(index) {}
  std::int32_t LineStyle() override {
    return ReadPara(t_, [&](const engine::model::EffectivePara& p) {
      // Side works on ParaProps, so the resolved borders are copied into one and a single switch
      // serves reading and writing. The copy must stay alive as long as `side` refers into it.
      ParaProps copy;
      copy.borders = p.borders;
      const auto& side = *Side(copy, index_);
      // A missing line and one explicitly styled "none" or "nil" read the same. Any other style
      // than "single" yields kUndefined, just as differing paragraphs do.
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
  Anchor t_;
  std::int32_t index_;
};

class BordersObj : public BordersImpl {
 public:
  explicit BordersObj(Anchor t) : t_(std::move(t)) {}
  bool Enable() override {
    auto drawn = [](const std::optional<engine::model::BorderLine>& b) {
      return b && b->style != "none" && b->style != "nil";
    };
    // True only when every paragraph of the range has all four outer sides drawn. Paragraphs that
    // differ give kUndefined, which is not True and so reads as false. The line between paragraphs
    // is not looked at.
    return ReadPara(t_, [&](const engine::model::EffectivePara& p) {
             return Bool(drawn(p.borders.top) && drawn(p.borders.left) && drawn(p.borders.bottom) &&
                         drawn(p.borders.right));
           }) == True;
  }
  void SetEnable(bool v) override {
    WritePara(t_, [&](ParaProps& p) {
      // Relies on the border constants being consecutive, with wdBorderHorizontal lowest and
      // wdBorderTop highest, and on Side knowing each of them. The line between paragraphs is set
      // too.
      for (std::int32_t i = wdBorderHorizontal; i <= wdBorderTop; ++i) {
        auto& side = *Side(p, i);
        if (v) side = kSingle;
        else side.reset();
      }
    });
  }
  Border Item(std::int32_t index) override {
    // This check is what lets BorderObj dereference the result of Side without a test.
    if (index < wdBorderHorizontal || index > wdBorderTop)
      Fail(kErrNoSuchMember, "The border " + std::to_string(index) + " does not exist");
    return Border(std::make_shared<BorderObj>(t_, index));
  }

 private:
  Anchor t_;
};

}  // namespace

host::Font MakeFont(Anchor anchor) { return host::Font(std::make_shared<FontObj>(std::move(anchor))); }

host::ParagraphFormat MakeParagraphFormat(Anchor anchor) {
  return host::ParagraphFormat(std::make_shared<ParagraphFormatObj>(std::move(anchor)));
}

host::Borders MakeBorders(Anchor anchor) { return host::Borders(std::make_shared<BordersObj>(std::move(anchor))); }

}  // namespace host::embedded
