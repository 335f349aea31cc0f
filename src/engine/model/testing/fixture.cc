// The fixture notation parser (the notation is described in fixture.h).

#include "engine/model/testing/fixture.h"

#include <charconv>
#include <map>
#include <set>
#include <stdexcept>
#include <vector>

#include "engine/model/text.h"

namespace engine::model {

namespace {

// Reports a fault as std::invalid_argument, with `at` as a byte offset into the notation. Being
// noreturn, it can end a chain of checks, and the code after a call may rely on the condition it
// tested. The property parsers pass the start of their whole property list, so a bad word is named
// in the message and not by its own offset.
[[noreturn]] void Fail(std::size_t at, const std::string& what) {
  throw std::invalid_argument("fixture, byte " + std::to_string(at) + ": " + what);
}

// One open bracket.
struct Frame {
  // The kind decides which fields are filled: a Revision sets one of insertion, deletion and
  // change, a Format sets props, and a Table sets table.
  enum Kind { Revision, Format, Table } kind = Format;
  // Held by shared pointer, so that every run and mark under the bracket refers to the same mark
  // object.
  std::shared_ptr<const RevisionMark> insertion, deletion;
  std::shared_ptr<const PropertyChange> change;
  CharProps props;  // Format: the fields it sets
  std::shared_ptr<const TableProps> table;
};

// Lays an inner bracket's formatting over what the outer ones gave. Fields that `over` leaves
// unset keep their outer value, so in [*a[/b]] the b is both bold and italic.
void OverlayChar(CharProps& base, const CharProps& over) {
  if (over.style) base.style = over.style;
  // The fonts are replaced as one unit with ascii as the test, which works because ParseCharProps
  // sets the four font names together.
  if (over.fonts.ascii) base.fonts = over.fonts;
  if (over.size) base.size = over.size;
  if (over.bold) base.bold = over.bold;
  if (over.italic) base.italic = over.italic;
  if (over.strike) base.strike = over.strike;
  if (over.dstrike) base.dstrike = over.dstrike;
  if (over.caps) base.caps = over.caps;
  if (over.small_caps) base.small_caps = over.small_caps;
  if (over.vanish) base.vanish = over.vanish;
  if (over.underline) base.underline = over.underline;
  if (over.color) base.color = over.color;
  if (over.highlight) base.highlight = over.highlight;
  if (over.vert_align) base.vert_align = over.vert_align;
}

// Splits on the space character alone and yields no empty words, however many spaces stand in a
// row. A line break within a property list therefore stays part of its word.
std::vector<std::string> Words(std::string_view s) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == ' ') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// Accepts a decimal number with an optional leading minus and nothing else. An empty string or a
// value beyond int fails through `ec`, while "12x" fails because parsing stops before the end.
int ToInt(std::string_view s, std::size_t at) {
  int v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) Fail(at, "not a number: " + std::string(s));
  return v;
}

const std::map<std::string, Underline>& UnderlineNames() {
  static const std::map<std::string, Underline> names = {
      {"none", Underline::None},     {"single", Underline::Single}, {"double", Underline::Double},
      {"words", Underline::Words},   {"thick", Underline::Thick},   {"dotted", Underline::Dotted},
      {"dash", Underline::Dash},     {"wave", Underline::Wave}};
  return names;
}

// Reads the words in order, so a later word for the same property replaces an earlier one. Flags
// are compared through `flag`, which has a leading '!' removed, and valued properties through
// `key`: "!b" gives flag "b" with off set, "sz=24" gives key "sz" and val "24".
CharProps ParseCharProps(std::string_view props, std::size_t at) {
  CharProps p;
  for (const std::string& w : Words(props)) {
    const bool off = !w.empty() && w[0] == '!';
    const std::string flag = off ? w.substr(1) : w;
    const auto eq = w.find('=');
    const std::string key = eq == std::string::npos ? flag : w.substr(0, eq);
    const std::string val = eq == std::string::npos ? "" : w.substr(eq + 1);
    if (flag == "b") p.bold = !off;
    else if (flag == "i") p.italic = !off;
    else if (flag == "strike") p.strike = !off;
    else if (flag == "dstrike") p.dstrike = !off;
    else if (flag == "caps") p.caps = !off;
    else if (flag == "smallcaps") p.small_caps = !off;
    else if (flag == "vanish") p.vanish = !off;
    else if (flag == "super") p.vert_align = VertAlign::Superscript;
    else if (flag == "sub") p.vert_align = VertAlign::Subscript;
    else if (key == "u") {
      auto it = UnderlineNames().find(val);
      if (it == UnderlineNames().end()) Fail(at, "unknown underline: " + val);
      p.underline = it->second;
    } else if (key == "sz") p.size = ToInt(val, at);
    else if (key == "font") p.fonts.ascii = p.fonts.h_ansi = p.fonts.east_asia = p.fonts.cs = val;
    else if (key == "color") {
      Color c;
      // The colour is either automatic or a number read as hexadecimal: "0000FF" gives 255.
      if (val == "auto") c.automatic = true;
      else c.rgb = static_cast<std::uint32_t>(std::stoul(val, nullptr, 16));
      p.color = c;
    } else if (key == "hl") p.highlight = val;
    else if (key == "cstyle") p.style = val;
    else Fail(at, "unknown character property: " + w);
  }
  return p;
}

const std::map<std::string, Justification>& AlignNames() {
  static const std::map<std::string, Justification> names = {{"left", Justification::Left},
                                                             {"center", Justification::Center},
                                                             {"right", Justification::Right},
                                                             {"both", Justification::Both},
                                                             {"distribute", Justification::Distribute}};
  return names;
}

const std::map<std::string, SectionBreak>& SectionNames() {
  static const std::map<std::string, SectionBreak> names = {{"nextpage", SectionBreak::NextPage},
                                                            {"continuous", SectionBreak::Continuous},
                                                            {"evenpage", SectionBreak::EvenPage},
                                                            {"oddpage", SectionBreak::OddPage}};
  return names;
}

// Adds to `p` without resetting it, so several property lists in one paragraph accumulate:
// {keepnext}text{align=center}¶ gets both. Where two set the same property, the later one holds.
void ParseParaProps(std::string_view props, std::size_t at, ParaProps& p) {
  for (const std::string& w : Words(props)) {
    const auto eq = w.find('=');
    const std::string key = eq == std::string::npos ? w : w.substr(0, eq);
    const std::string val = eq == std::string::npos ? "" : w.substr(eq + 1);
    if (key == "style") p.style = val;
    else if (key == "align") {
      auto it = AlignNames().find(val);
      if (it == AlignNames().end()) Fail(at, "unknown alignment: " + val);
      p.jc = it->second;
    } else if (key == "keepnext") p.keep_next = true;
    else if (key == "keeplines") p.keep_lines = true;
    else if (key == "pagebreak") p.page_break_before = true;
    else if (key == "nowidow") p.widow_control = false;
    else if (key == "border") {
      BorderLine single{.style = "single", .size = 4};
      // Each letter sets one side and leaves the others as they were, so "tb" gives a top and a
      // bottom line.
      for (char c : val) {
        if (c == 't') p.borders.top = single;
        else if (c == 'l') p.borders.left = single;
        else if (c == 'b') p.borders.bottom = single;
        else if (c == 'r') p.borders.right = single;
        else if (c == 'h') p.borders.between = single;
        else Fail(at, "unknown border side: " + std::string(1, c));
      }
    } else if (key == "indent") {
      std::vector<int> v;
      std::size_t from = 0;
      // The bound is inclusive so that a trailing comma still yields an empty last piece, which
      // ToInt rejects. An empty value is rejected in the same way on the first pass.
      while (from <= val.size()) {
        const auto comma = val.find(',', from);
        v.push_back(ToInt(val.substr(from, comma == std::string::npos ? std::string::npos : comma - from), at));
        if (comma == std::string::npos) break;
        from = comma + 1;
      }
      if (v.size() != 3) Fail(at, "indent takes LEFT,RIGHT,FIRST");
      p.ind.left = v[0];
      p.ind.right = v[1];
      // The sign of the third number picks the field, and a hanging indent is stored as a positive
      // amount: "720,0,-360" gives left 720, right 0, hanging 360.
      if (v[2] < 0) p.ind.hanging = -v[2];
      else p.ind.first_line = v[2];
    } else if (key == "before") p.spacing.before = ToInt(val, at);
    else if (key == "after") p.spacing.after = ToInt(val, at);
    else if (key == "num") {
      // Splits at the first dot, so "3.1" is numbering 3 at level 1.
      const auto dot = val.find('.');
      if (dot == std::string::npos) Fail(at, "num takes NUMID.LEVEL");
      p.numbering = NumberingRef{ToInt(val.substr(0, dot), at), ToInt(val.substr(dot + 1), at)};
    } else if (key == "outline") p.outline_level = ToInt(val, at);
    else if (key == "sect") {
      auto it = SectionNames().find(val);
      if (it == SectionNames().end()) Fail(at, "unknown section break: " + val);
      // Only the break type is set; the other section properties keep their defaults, and
      // EditSection can change them afterwards.
      auto sp = std::make_shared<SectionProps>();
      sp->type = it->second;
      p.section = sp;
    } else Fail(at, "unknown paragraph property: " + w);
  }
}

// The length chooses the form: 10 characters for a date alone, 19 for a date with a time. With the
// short form the time fields stay as DateTime initialises them.
std::optional<DateTime> ParseDate(std::string_view s, std::size_t at) {
  DateTime d;
  auto num = [&](std::size_t from, std::size_t n) { return ToInt(s.substr(from, n), at); };
  // The length has to be checked before the separators, since the indexing below relies on at
  // least 10 characters.
  if (s.size() != 10 && s.size() != 19) Fail(at, "bad date: " + std::string(s));
  if (s[4] != '-' || s[7] != '-') Fail(at, "bad date: " + std::string(s));
  d.year = num(0, 4);
  d.month = num(5, 2);
  d.day = num(8, 2);
  if (s.size() == 19) {
    if (s[10] != 'T' || s[13] != ':' || s[16] != ':') Fail(at, "bad date: " + std::string(s));
    d.hour = num(11, 2);
    d.minute = num(14, 2);
    d.second = num(17, 2);
  }
  return d;
}

// Reads the notation in one pass. Plain text collects in pending_text_ and becomes a run only when
// a bracket or mark is reached, because until then its attributes cannot change. The open brackets
// on stack_ supply those attributes, and para_ collects paragraph properties for the next mark. An
// instance serves for one Run, which moves the story out.
class Parser {
 public:
  explicit Parser(std::string_view src) : src_(src) {}

  Story Run() {
    // One empty props object stands for all unformatted text, so that plain runs share it by
    // pointer.
    plain_ = std::make_shared<CharProps>();
    std::size_t i = 0;
    while (i < src_.size()) i = Step(i);
    if (!stack_.empty()) Fail(src_.size(), "unclosed bracket");
    // Text after the last mark still has to be written out, as no bracket or mark follows to do
    // it.
    if (!pending_text_.empty()) Flush();
    return std::move(story_);
  }

  // Style ids met while parsing, kept apart by type so that ParseFixture can define the ones the
  // document lacks.
  std::set<std::string> para_styles, char_styles;
  // Paragraph properties given after the last mark: they belong to the final mark ParseFixture adds.
  const ParaProps& pending_para() const { return para_; }

 private:
  // The UTF-8 sequence at i.
  std::string_view CharAt(std::size_t i) const {
    const unsigned char c = static_cast<unsigned char>(src_[i]);
    // The lead byte gives the length: ¶ starts with 0xC2, and 0xC2 >> 5 is 6, so it takes two
    // bytes; ↵ starts with 0xE2, and 0xE2 >> 4 is 0xE, so it takes three. A sequence cut off by
    // the end of the input yields the bytes that remain.
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : 4;
    return src_.substr(i, std::min(n, src_.size() - i));
  }

  // Handles the one construct that starts at `i` and returns the offset just after it. The marks
  // are recognised by comparing bytes, so the literals here must be compiled as UTF-8.
  std::size_t Step(std::size_t i) {
    const std::string_view ch = CharAt(i);
    // Skipped without a flush, so text on both sides of the line break stays in one run.
    if (ch == "\n") return i + 1;
    if (ch == "\\") {
      if (i + 1 >= src_.size()) Fail(i, "backslash at the end");
      // Takes a whole UTF-8 sequence, not a byte, so an escaped ¶ consumes three bytes in all and
      // is added as text, not as a mark.
      const std::string_view lit = CharAt(i + 1);
      Text(Utf8ToUtf16(lit));
      return i + 1 + lit.size();
    }
    if (ch == "[") return Open(i);
    if (ch == "]") {
      if (stack_.empty()) Fail(i, "']' without '['");
      // The flush must come before the pop: Current reads the stack, and the text inside the
      // bracket would otherwise lose its attributes.
      Flush();
      stack_.pop_back();
      return i + 1;
    }
    if (ch == "{") {
      // The list ends at the first '}', as backslash escapes have no meaning inside it.
      const auto close = src_.find('}', i);
      if (close == std::string_view::npos) Fail(i, "unclosed '{'");
      // Pending text is not flushed here, because paragraph properties go on the mark and leave
      // the characters' attributes alone.
      ParseParaProps(src_.substr(i + 1, close - i - 1), i, para_);
      return close + 1;
    }
    if (ch == "¶") return Mark(i, MarkKind::Paragraph, ch.size());
    if (ch == "¤") return Mark(i, MarkKind::Cell, ch.size());
    if (ch == "¦") return Mark(i, MarkKind::Row, ch.size());
    // Text returns nothing; the comma operator makes the new offset the result.
    if (ch == "↡") return Text(u"\x0c"), i + ch.size();
    if (ch == "↵") return Text(u"\x0b"), i + ch.size();
    if (ch == "→") return Text(u"\t"), i + ch.size();
    Text(Utf8ToUtf16(ch));
    return i + ch.size();
  }

  // Pushes a frame for the bracket at `i` and returns the offset where its content begins, past
  // any author, date or property list.
  std::size_t Open(std::size_t i) {
    if (i + 1 >= src_.size()) Fail(i, "'[' at the end");
    const char k = src_[i + 1];
    // Text before the bracket must be written out while the new frame is not yet on the stack, or
    // it would take on the bracket's attributes.
    Flush();
    Frame f;
    std::size_t body = i + 2;
    if (k == '+' || k == '-' || k == '~') {
      f.kind = Frame::Revision;
      RevisionMark mark;
      mark.kind = k == '+' ? RevisionKind::Insertion : k == '-' ? RevisionKind::Deletion : RevisionKind::Property;
      // An author part exists only if ':' or '@' comes before any bracket, brace or backslash.
      // [+Bob:x] has the author Bob; [+x] stops at ']' and is all text; [+:a:b] has an empty
      // author and the text "a:b". In [+a\:b] the backslash comes first, so there is no author.
      const auto stop = src_.find_first_of(":@[]\\{", body);
      if (stop != std::string_view::npos && (src_[stop] == ':' || src_[stop] == '@')) {
        mark.author = std::string(src_.substr(body, stop - body));
        body = stop + 1;
        if (src_[stop] == '@') {
          // A 'T' at offset 10 marks the long form, as in 2001-12-21T14:05:09; anything else there
          // means a date of 10 characters.
          const std::size_t n = body + 10 < src_.size() && src_[body + 10] == 'T' ? 19 : 10;
          mark.date = ParseDate(src_.substr(body, std::min(n, src_.size() - body)), body);
          // Without this colon there would be no telling where the date ends and the text begins.
          if (body + n >= src_.size() || src_[body + n] != ':') Fail(body + n, "':' expected after the date");
          body += n + 1;
        }
      }
      if (k == '+') f.insertion = std::make_shared<RevisionMark>(mark);
      if (k == '-') f.deletion = std::make_shared<RevisionMark>(mark);
      if (k == '~') {
        auto pc = std::make_shared<PropertyChange>();
        pc->mark = mark;
        // The formatting before the change is recorded as empty, since the notation has no way to
        // write it.
        pc->old_char = std::make_shared<CharProps>();
        f.change = pc;
      }
    } else if (k == '*') {
      f.props.bold = true;
    } else if (k == '/') {
      f.props.italic = true;
    } else if (k == '_') {
      f.props.underline = Underline::Single;
    } else if (k == '^') {
      // The first colon ends the property list: [^b sz=24:x] has the properties "b sz=24" and the
      // text "x".
      const auto colon = src_.find(':', body);
      if (colon == std::string_view::npos) Fail(i, "'[^' without ':'");
      f.props = ParseCharProps(src_.substr(body, colon - body), body);
      if (f.props.style) char_styles.insert(*f.props.style);
      body = colon + 1;
    } else if (k == 'T') {
      f.kind = Frame::Table;
      // One object for the bracket, which Mark hands to each of its rows, so the rows of one table
      // share it.
      f.table = std::make_shared<TableProps>();
    } else {
      Fail(i, std::string("unknown bracket '[") + k + "'");
    }
    stack_.push_back(std::move(f));
    return body;
  }

  // The number of table brackets open now: 0 in body text, 2 in a table nested in a cell.
  int Depth() const {
    int d = 0;
    for (const Frame& f : stack_) d += f.kind == Frame::Table;
    return d;
  }

  // The attributes of an ordinary character under the open brackets, shared between runs.
  Attributes Current() const {
    Attributes a;
    CharProps props;
    // Goes from the outermost bracket to the innermost, so for revisions of the same kind, or a
    // format field set twice, the inner one holds. Insertion, deletion and property change are
    // separate fields and can apply together, as in [-Bob:[+Alice:x]].
    for (const Frame& f : stack_) {
      if (f.insertion) a.insertion = f.insertion;
      if (f.deletion) a.deletion = f.deletion;
      if (f.change) a.change = f.change;
      if (f.kind == Frame::Format) OverlayChar(props, f.props);
    }
    a.props = props == CharProps{} ? plain_ : std::make_shared<CharProps>(props);
    return a;
  }

  void Text(std::u16string_view t) { pending_text_ += t; }

  // Turns the collected text into one run with the attributes of the brackets open at this moment.
  // It must therefore be called before stack_ changes and before a mark is appended.
  void Flush() {
    if (pending_text_.empty()) return;
    Attributes a = Current();
    // Reuse the props object of the previous flush when equal, so runs can merge.
    if (last_attrs_ && *last_attrs_->props == *a.props) a.props = last_attrs_->props;
    AttrPtr attrs;
    // Two neighbouring brackets such as [*a][*b] build separate but equal props; once these are
    // shared, the whole attributes object can be reused if nothing else differs.
    if (last_attrs_ && last_attrs_->SameAs(a)) attrs = last_attrs_;
    else attrs = std::make_shared<Attributes>(a);
    story_.Append(pending_text_, attrs);
    last_attrs_ = attrs;
    pending_text_.clear();
  }

  // Ends a paragraph, cell or row: writes out its text, then appends the mark character with the
  // properties gathered since the previous mark.
  std::size_t Mark(std::size_t i, MarkKind kind, std::size_t len) {
    Flush();
    const int depth = Depth();
    if (kind != MarkKind::Paragraph && depth == 0) Fail(i, "cell or row mark outside [T ... ]");
    // The mark takes the revisions and formatting of the open brackets like any character, so in
    // [+Bob:a¶] the paragraph mark is inserted too.
    Attributes a = Current();
    auto mark = std::make_shared<MarkProps>();
    mark->kind = kind;
    mark->table_depth = depth;
    if (para_.style) para_styles.insert(*para_.style);
    mark->para = std::make_shared<ParaProps>(para_);
    // Reset so that the next paragraph does not inherit these properties.
    para_ = ParaProps{};
    if (kind == MarkKind::Cell) mark->cell = std::make_shared<CellProps>();
    if (kind == MarkKind::Row) {
      auto row = std::make_shared<RowProps>();
      // Searching from the top of the stack finds the innermost table, so a row of a nested table
      // does not get the outer table's properties. The depth check above ensures that there is
      // one.
      for (auto it = stack_.rbegin(); it != stack_.rend(); ++it)
        if (it->kind == Frame::Table) {
          row->table = it->table;
          break;
        }
      mark->row = row;
    }
    a.mark = mark;
    AttrPtr attrs = std::make_shared<Attributes>(a);
    // Cell and row marks are the same character and differ only in the kind stored in their
    // MarkProps.
    story_.Append(kind == MarkKind::Paragraph ? u"\r" : u"\x07", attrs);
    // Text after the mark does not take over the attributes object of the run before it.
    last_attrs_ = nullptr;
    return i + len;
  }

  // A view, not a copy: the notation must outlive the parser.
  std::string_view src_;
  std::vector<Frame> stack_;
  std::u16string pending_text_;
  ParaProps para_;
  std::shared_ptr<const CharProps> plain_;
  AttrPtr last_attrs_;
  Story story_;
};

// Leaves existing definitions alone, so an id used both as a paragraph and as a character style
// keeps the type added first, which is paragraph in ParseFixture.
void AddStyles(Definitions& defs, const std::set<std::string>& ids, StyleType type) {
  for (const std::string& id : ids) {
    if (defs.styles.Find(id) != nullptr) continue;
    Style s;
    s.id = id;
    s.name = id;
    s.type = type;
    defs.styles.styles.emplace(id, std::move(s));
  }
}

}  // namespace

// Only the story is returned: style ids that were collected and properties given after the last
// mark are dropped.
Story ParseFixtureStory(std::string_view notation) { return Parser(notation).Run(); }

Document ParseFixture(std::string_view notation) {
  Parser parser(notation);
  Document doc;
  doc.main = parser.Run();
  const Pos n = doc.main.Length();
  // A final mark is added when the story is empty, ends in text, or ends inside a table, where the
  // last mark has a depth above 0. The test for an empty story comes first because the others read
  // the last character.
  if (n == 0 || doc.main.CharAt(n - 1) != kParagraphMark ||
      doc.main.AttrsAt(n - 1)->mark->table_depth != 0) {
    auto a = std::make_shared<Attributes>();
    a->props = std::make_shared<CharProps>();
    auto mark = std::make_shared<MarkProps>();
    mark->para = std::make_shared<ParaProps>(parser.pending_para());
    // This mark did not pass through Parser::Mark, so its style id has to be recorded here, before
    // the styles are added below.
    if (mark->para->style) parser.para_styles.insert(*mark->para->style);
    a->mark = mark;
    doc.main.Append(u"\r", a);
  }
  Definitions& defs = doc.MutableDefs();
  AddStyles(defs, parser.para_styles, StyleType::Paragraph);
  AddStyles(defs, parser.char_styles, StyleType::Character);
  return doc;
}

}  // namespace engine::model
