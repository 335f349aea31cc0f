// The dump: a document in the canonical fixture notation, one paragraph to a line (dump.h).

#include "engine/model/testing/dump.h"

#include <cstdio>
#include <map>
#include <vector>

#include "engine/model/mark_glyphs.h"
#include "engine/model/text.h"

namespace engine::model {

namespace {

std::string DateText(const DateTime& d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", d.year, d.month, d.day, d.hour, d.minute,
                d.second);
  return buf;
}

// Leaves its bracket open; the caller counts it in rev_depth_ and closes it later. An undated
// insertion by A gives "[+A:".
std::string MarkHead(char kind, const RevisionMark& m) {
  std::string s = "[";
  s += kind;
  s += m.author;
  if (m.date) s += "@" + DateText(*m.date);
  return s + ":";
}

// Two absent marks are the same and one absent mark differs from any present one; otherwise the
// revision decides, not the object's identity.
bool SameMark(const std::shared_ptr<const RevisionMark>& a, const std::shared_ptr<const RevisionMark>& b) {
  if (!a || !b) return a == b;
  return a->SameRevision(*b);
}
// Only the marks are compared, so what the two changes record besides does not part them.
bool SameChange(const std::shared_ptr<const PropertyChange>& a, const std::shared_ptr<const PropertyChange>& b) {
  if (!a || !b) return a == b;
  return a->mark.SameRevision(b->mark);
}

// Null means that the notation has no name for the kind; FormatHead then leaves the underline to
// be reported as "other".
const char* UnderlineName(Underline u) {
  switch (u) {
    case Underline::None: return "none";
    case Underline::Single: return "single";
    case Underline::Double: return "double";
    case Underline::Words: return "words";
    case Underline::Thick: return "thick";
    case Underline::Dotted: return "dotted";
    case Underline::Dash: return "dash";
    case Underline::Wave: return "wave";
    default: return nullptr;
  }
}

// The opening of the formatting bracket for `p`, or "" for none.
std::string FormatHead(const CharProps& p) {
  // The short forms need the whole of the properties to match. Bold alone gives "[*", but bold
  // with italic falls through to "[^b i:".
  if (p == CharProps{}) return "";
  if (p == CharProps{.bold = true}) return "[*";
  if (p == CharProps{.italic = true}) return "[/";
  if (p == CharProps{.underline = Underline::Single}) return "[_";
  std::vector<std::string> w;
  // Each property written below is cleared from this copy, so whatever is left at the end is what
  // the notation could not express.
  CharProps rest = p;
  auto flag = [&](std::optional<bool>& f, const char* name) {
    if (!f) return;
    // An explicit false is written, as "!b", because it differs from a property that is not set.
    w.push_back(std::string(*f ? "" : "!") + name);
    f.reset();
  };
  flag(rest.bold, "b");
  flag(rest.italic, "i");
  flag(rest.strike, "strike");
  flag(rest.dstrike, "dstrike");
  flag(rest.caps, "caps");
  flag(rest.small_caps, "smallcaps");
  flag(rest.vanish, "vanish");
  if (rest.underline && UnderlineName(*rest.underline) != nullptr) {
    w.push_back(std::string("u=") + UnderlineName(*rest.underline));
    rest.underline.reset();
  }
  if (rest.size) {
    w.push_back("sz=" + std::to_string(*rest.size));
    rest.size.reset();
  }
  // One name stands for the fonts only if all four slots carry it and none refers to the theme;
  // otherwise they stay in rest.
  if (rest.fonts.ascii && rest.fonts.h_ansi == rest.fonts.ascii && rest.fonts.east_asia == rest.fonts.ascii &&
      rest.fonts.cs == rest.fonts.ascii && !rest.fonts.ascii_theme && !rest.fonts.h_ansi_theme &&
      !rest.fonts.east_asia_theme && !rest.fonts.cs_theme) {
    w.push_back("font=" + *rest.fonts.ascii);
    rest.fonts = FontNames{};
  }
  if (rest.color && rest.color->theme_color.empty()) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06X", rest.color->rgb);
    w.push_back(std::string("color=") + (rest.color->automatic ? "auto" : buf));
    rest.color.reset();
  }
  if (rest.highlight) {
    w.push_back("hl=" + *rest.highlight);
    rest.highlight.reset();
  }
  if (rest.style) {
    w.push_back("cstyle=" + *rest.style);
    rest.style.reset();
  }
  // An explicit baseline is not written here, so it stays set and shows as "other".
  if (rest.vert_align && *rest.vert_align != VertAlign::Baseline) {
    w.push_back(*rest.vert_align == VertAlign::Superscript ? "super" : "sub");
    rest.vert_align.reset();
  }
  // Keeps an unnamed property from making the text look plain in the dump.
  if (!(rest == CharProps{})) w.push_back("other");
  std::string s = "[^";
  for (std::size_t i = 0; i < w.size(); ++i) s += (i ? " " : "") + w[i];
  return s + ":";
}

// Works as FormatHead does, by clearing what it writes from a copy. In the one-line ifs the comma
// operator puts the reset under the condition too.
std::string ParaHead(const ParaProps& p) {
  std::vector<std::string> w;
  ParaProps rest = p;
  if (rest.style) w.push_back("style=" + *rest.style), rest.style.reset();
  if (rest.jc) {
    // Indexed by the enum's value, so the names must keep the order of Justification and cover
    // each of its values.
    static const char* names[] = {"left", "center", "right", "both", "distribute"};
    w.push_back(std::string("align=") + names[static_cast<int>(*rest.jc)]);
    rest.jc.reset();
  }
  // Only the value named here has a word; the opposite one, set explicitly, stays in rest and ends
  // as "other". The same holds for the three tests that follow.
  if (rest.keep_next == true) w.push_back("keepnext"), rest.keep_next.reset();
  if (rest.keep_lines == true) w.push_back("keeplines"), rest.keep_lines.reset();
  if (rest.page_break_before == true) w.push_back("pagebreak"), rest.page_break_before.reset();
  if (rest.widow_control == false) w.push_back("nowidow"), rest.widow_control.reset();
  {
    // Only borders equal to this line in every field are shortened to letters: such a top and
    // bottom give "border=tb". Any other border stays in rest.
    const BorderLine single{.style = "single", .size = 4};
    std::string sides;
    auto side = [&](std::optional<BorderLine>& b, char c) {
      if (b && *b == single) sides += c, b.reset();
    };
    side(rest.borders.top, 't');
    side(rest.borders.left, 'l');
    side(rest.borders.bottom, 'b');
    side(rest.borders.right, 'r');
    side(rest.borders.between, 'h');
    if (!sides.empty()) w.push_back("border=" + sides);
  }
  if (rest.ind.left || rest.ind.right || rest.ind.first_line || rest.ind.hanging) {
    // A hanging indent is written as a negative first line and wins over first_line: left 720 with
    // hanging 360 gives "indent=720,0,-360".
    const int first = rest.ind.hanging ? -*rest.ind.hanging : rest.ind.first_line.value_or(0);
    w.push_back("indent=" + std::to_string(rest.ind.left.value_or(0)) + "," +
                std::to_string(rest.ind.right.value_or(0)) + "," + std::to_string(first));
    rest.ind = Indent{};
  }
  if (rest.spacing.before) w.push_back("before=" + std::to_string(*rest.spacing.before)), rest.spacing.before.reset();
  if (rest.spacing.after) w.push_back("after=" + std::to_string(*rest.spacing.after)), rest.spacing.after.reset();
  if (rest.numbering) {
    w.push_back("num=" + std::to_string(rest.numbering->num_id) + "." + std::to_string(rest.numbering->level));
    rest.numbering.reset();
  }
  if (rest.outline_level) w.push_back("outline=" + std::to_string(*rest.outline_level)), rest.outline_level.reset();
  if (rest.section) {
    static const char* names[] = {"nextpage", "continuous", "evenpage", "oddpage", "nextcolumn"};
    // Only the section's type is written; the reset drops its other settings without an "other".
    w.push_back(std::string("sect=") + names[static_cast<int>(rest.section->type)]);
    rest.section.reset();
  }
  if (!(rest == ParaProps{})) w.push_back("other");
  if (w.empty()) return "";
  std::string s = "{";
  for (std::size_t i = 0; i < w.size(); ++i) s += (i ? " " : "") + w[i];
  return s + "}";
}

std::string CharText(char16_t c, const Attributes& a) {
  // Real marks become bare glyphs, while the same glyphs typed as text get a backslash below, so
  // the two can be told apart.
  if (char32_t glyph = MarkGlyph(c, a.mark && a.mark->kind == MarkKind::Row)) {
    std::string out;
    AppendUtf8(out, glyph);
    return out;
  }
  switch (c) {
    case u'[': return "\\[";
    case u']': return "\\]";
    case u'{': return "\\{";
    case u'}': return "\\}";
    case u'\\': return "\\\\";
    case u'\u00b6': return "\\¶";
    case u'\u00a4': return "\\¤";
    case u'\u00a6': return "\\¦";
    case u'\u21a1': return "\\↡";
    case u'\u21b5': return "\\↵";
    case u'\u2192': return "\\→";
    default: break;
  }
  if (c < 0x20) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "\\u{%04X}", static_cast<unsigned>(c));
    return buf;
  }
  return Utf16ToUtf8(std::u16string_view(&c, 1));
}

// Builds each line in line_ and moves it to out_ when its mark arrives, since the paragraph's
// head, written first, is known only then. The state is not reset, so one Dumper serves one story.
class Dumper {
 public:
  std::string Run(const Story& story) {
    story.ForEachRun(0, story.Length(), [&](Pos, std::u16string_view text, const Attributes& a) {
      for (char16_t c : text) Char(c, a);
    });
    // Writes text that no mark ended, then closes the tables still open.
    EndLine(nullptr);
    while (depth_ > 0) CloseTable();
    return out_;
  }

 private:
  void Char(char16_t c, const Attributes& a) {
    // Surrogate pairs arrive as two units; keep them together in the line buffer.
    if (c >= 0xD800 && c <= 0xDBFF) {
      high_ = c;
      return;
    }
    // While open_ is false, cur_ is left over from an earlier line and must not be compared.
    const bool rev_same = open_ && SameMark(a.deletion, cur_.deletion) && SameMark(a.insertion, cur_.insertion) &&
                          SameChange(a.change, cur_.change);
    const bool fmt_same = rev_same && *a.props == *cur_.props;
    if (!fmt_same) {
      // The formatting bracket is the innermost, so it closes before the revision brackets, and a
      // change of revision always reopens it.
      if (!fmt_head_.empty()) line_ += "]";
      if (!rev_same) {
        line_ += std::string(rev_depth_, ']');
        rev_depth_ = 0;
        // The order fixes the nesting: text inserted by A and deleted by B reads "[-B:[+A:text]]".
        if (a.deletion) line_ += MarkHead('-', *a.deletion), ++rev_depth_;
        if (a.insertion) line_ += MarkHead('+', *a.insertion), ++rev_depth_;
        if (a.change) line_ += MarkHead('~', a.change->mark), ++rev_depth_;
      }
      fmt_head_ = FormatHead(*a.props);
      line_ += fmt_head_;
      cur_ = a;
      open_ = true;
    }
    if (high_ != 0) {
      const char16_t pair[2] = {high_, c};
      line_ += Utf16ToUtf8(std::u16string_view(pair, 2));
      high_ = 0;
    } else {
      line_ += CharText(c, a);
    }
    // Without a mark in its attributes the character is plain content; EndLine relies on the mark
    // being there.
    if ((c == kParagraphMark || c == kCellOrRowMark) && a.mark) EndLine(&a);
  }

  void CloseBrackets() {
    if (!open_) return;
    if (!fmt_head_.empty()) line_ += "]";
    line_ += std::string(rev_depth_, ']');
    rev_depth_ = 0;
    fmt_head_.clear();
    // Makes the next character open its brackets afresh, so none spans two lines.
    open_ = false;
  }

  // depth_ and the two stacks shrink together, as they grow together in EndLine, with one entry
  // for each open table.
  void CloseTable() {
    out_ += "]\n";
    --depth_;
    row_start_.pop_back();
    row_table_.pop_back();
  }

  // Ends the current line; `mark_attrs` is the mark that ends it (null at the story's end).
  void EndLine(const Attributes* mark_attrs) {
    CloseBrackets();
    // Nothing is left over when the story ends with a mark, but an empty paragraph still gets its
    // line.
    if (line_.empty() && mark_attrs == nullptr) return;
    const int depth = mark_attrs ? mark_attrs->mark->table_depth : 0;
    while (depth_ > depth) CloseTable();
    while (depth_ < depth) {
      out_ += "[T\n";
      ++depth_;
      row_start_.push_back(out_.size());
      row_table_.push_back(nullptr);
    }
    std::string head = mark_attrs && mark_attrs->mark->para ? ParaHead(*mark_attrs->mark->para) : "";
    out_ += head + line_ + "\n";
    line_.clear();
    // Which table a row belongs to is known only at the mark that ends it, after its cells have
    // been written.
    if (mark_attrs && mark_attrs->mark->kind == MarkKind::Row && depth > 0) {
      const void* table = mark_attrs->mark->row ? mark_attrs->mark->row->table.get() : nullptr;
      const void* prev = row_table_.back();
      // Two tables that touch have no change of depth between them, so the break is put in where
      // this row began. Starts kept for outer tables lie no later than that and stay valid.
      if (prev != nullptr && table != prev) out_.insert(row_start_.back(), "]\n[T\n");
      row_table_.back() = table;
      row_start_.back() = out_.size();
    }
  }

  std::string out_, line_, fmt_head_;
  Attributes cur_;
  bool open_ = false;
  int rev_depth_ = 0;
  char16_t high_ = 0;
  int depth_ = 0;
  std::vector<std::size_t> row_start_;
  std::vector<const void*> row_table_;
};

}  // namespace

std::string DumpStory(const Story& story) { return Dumper().Run(story); }

std::string Dump(const Document& doc) { return DumpStory(doc.main); }

std::string DumpStyles(const Document& doc) {
  std::string out;
  // The map is ordered by id, so the list does not depend on the order in which styles were added.
  for (const auto& [id, style] : doc.defs->styles.styles) out += id + "\n";
  return out;
}

}  // namespace engine::model
