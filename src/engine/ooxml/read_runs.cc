// Run content of a story: text, tabs and breaks, symbols, fields and the hyperlinks they
// make, note references, objects in runs, and the revisions that wrap runs.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/model/text.h"
#include "engine/ooxml/read_document_impl.h"
#include "engine/ooxml/read_props.h"

namespace engine::ooxml {

namespace {

// Input is checked UTF-8, but for character references to what is no character (a surrogate):
// those are dropped. Line ends become spaces; other control characters are dropped. Converted in
// bulk: UTF-16 takes no more units than UTF-8 takes bytes, so the room is made once, and the
// printable ASCII that most text is copies over without decoding.
void AppendText(std::u16string& out, std::string_view s) {
  constexpr char32_t kNoCharacter = 0x110000;
  const std::size_t base = out.size();
  out.resize(base + s.size());
  char16_t* d = out.data() + base;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  for (std::size_t i = 0, n = s.size(); i < n;) {
    while (i < n && p[i] >= 0x20 && p[i] < 0x80) *d++ = p[i++];
    if (i == n) break;
    char32_t c = p[i];
    if (c < 0x80) ++i;
    else c = NextCodePoint(s, i, kNoCharacter);
    if (c == '\r' || c == '\n') c = ' ';
    // Other control characters (written as character references) would pass for the marks,
    // objects and breaks that the story codes with them: they are not text.
    if ((c < 0x20 && c != '\t') || c == 0xFFFE || c == 0xFFFF || c == kNoCharacter) continue;
    if (c < 0x10000) {
      *d++ = static_cast<char16_t>(c);
    } else {
      *d++ = static_cast<char16_t>(0xD7C0 + (c >> 10));
      *d++ = static_cast<char16_t>(0xDC00 | (c & 0x3FF));
    }
  }
  out.resize(static_cast<std::size_t>(d - out.data()));
}

// The target of a HYPERLINK field's instructions ("HYPERLINK \"url\" \\l \"anchor\""), or "" for
// another field.
std::string HyperlinkTarget(std::string_view code) {
  std::vector<std::string> tokens;
  std::size_t i = 0;
  while (i < code.size()) {
    while (i < code.size() && (code[i] == ' ' || code[i] == '\t')) ++i;
    if (i >= code.size()) break;
    std::string t;
    if (code[i] == '"') {
      ++i;
      while (i < code.size() && code[i] != '"') t += code[i++];
      ++i;
    } else {
      while (i < code.size() && code[i] != ' ' && code[i] != '\t') t += code[i++];
    }
    tokens.push_back(std::move(t));
  }
  if (tokens.empty() || (tokens[0] != "HYPERLINK" && tokens[0] != "hyperlink")) return {};
  std::string url, anchor;
  for (std::size_t k = 1; k < tokens.size(); ++k) {
    if (tokens[k] == "\\l" && k + 1 < tokens.size()) {
      anchor = tokens[++k];
    } else if (!tokens[k].empty() && tokens[k][0] == '\\') {
      if (k + 1 < tokens.size() && tokens[k].size() == 2 && tokens[k] != "\\m" && tokens[k] != "\\n") ++k;
    } else if (url.empty()) {
      url = tokens[k];
    }
  }
  return anchor.empty() ? url : url + "#" + anchor;
}

}  // namespace

bool StoryReader::Impl::Visible() const {
  for (const Field& f : fields_)
    if (!f.in_result) return false;
  return true;
}

void StoryReader::Impl::Inline(const pugi::xml_node& container) {
  for (pugi::xml_node n = container.first_child(); n; n = n.next_sibling())
    if (n.type() == pugi::node_element) InlineElement(n);
}

void StoryReader::Impl::InlineElement(const pugi::xml_node& n) {
  const char* name = n.name();
  if (Is(n, "w:r") || Is(n, "m:r")) {
    Run(n);
  } else if (Is(n, "w:pPr")) {
    // Read with the paragraph.
  } else if (IsRevision(n)) {
    UnderRevision(n, &Impl::Inline);
  } else if (Is(n, "w:hyperlink")) {
    auto saved = hyperlink_;
    std::string target;
    if (pugi::xml_attribute id = n.attribute("r:id")) {
      auto it = rels_->find(id.value());
      if (it != rels_->end()) target = it->second.target;
    }
    if (pugi::xml_attribute a = n.attribute("w:anchor")) target += std::string("#") + a.value();
    hyperlink_ = target.empty() ? nullptr : std::make_shared<const std::string>(target);
    Inline(n);
    hyperlink_ = saved;
  } else if (Is(n, "w:fldSimple")) {
    auto saved = hyperlink_;
    std::string target = HyperlinkTarget(n.attribute("w:instr").value());
    if (!target.empty()) hyperlink_ = std::make_shared<const std::string>(target);
    Inline(n);
    hyperlink_ = saved;
  } else if (Is(n, "w:smartTag") || Is(n, "w:customXml") || Is(n, "w:dir") ||
             Is(n, "w:bdo") || Is(n, "w:subDoc")) {
    Inline(n);
  } else if (Is(n, "w:sdt")) {
    Inline(n.child("w:sdtContent"));
  } else if (Is(n, "mc:AlternateContent")) {
    Inline(Choose(n));
  } else if (std::strncmp(name, "m:", 2) == 0) {
    // Math: its runs are text of the paragraph; the structure around them is passed over.
    Inline(n);
  } else if (Is(n, "w:p")) {
    // A paragraph inside run content (inside a content control that a producer misplaced).
    sink_.Add(part_.name, "paragraph nested in a paragraph read in place");
    Inline(n);
  } else if (!RangeMark(n) && !PassedOverSilently(name)) {
    Unknown(n);
  }
}

void StoryReader::Impl::Run(const pugi::xml_node& r) {
  pugi::xml_node rpr = r.child("w:rPr");
  RunState run;
  run.props = CharPropsOf(rpr);
  if (pugi::xml_node c = rpr.child("w:rPrChange")) {
    auto pc = std::make_shared<PropertyChange>();
    pc->mark = ParseMark(c, RevisionKind::Property);
    // The properties before the change are alike from run to run (mostly none): shared, as the
    // runs' own are, not a copy per changed run.
    pc->old_char = CharPropsOf(c.child("w:rPr"));
    run.change = pc;
  }
  run.ins = Ins();
  run.del = Del();
  for (pugi::xml_node n : r.children())
    if (n.type() == pugi::node_element) RunChild(n, run);
}

const AttrPtr& StoryReader::Impl::TextAttrs(RunState& run) {
  if (!run.text_attrs) run.text_attrs = MakeAttrs(run.props, run.ins, run.del, run.change);
  return run.text_attrs;
}

void StoryReader::Impl::Put(char16_t c, RunState& run) {
  if (Visible()) Emit(std::u16string_view(&c, 1), TextAttrs(run));
}

void StoryReader::Impl::RunChild(const pugi::xml_node& n, RunState& run) {
  if (Is(n, "w:t") || Is(n, "w:delText") || Is(n, "m:t")) {
    if (!Visible()) return;
    // Text that goes on with the attributes of the text gathered so far is converted in place.
    const AttrPtr& attrs = TextAttrs(run);
    if (attrs == pending_attrs_) {
      AppendText(pending_, n.child_value());
      if (pending_.size() >= 4096) Flush();
    } else {
      scratch_.clear();
      AppendText(scratch_, n.child_value());
      Emit(scratch_, attrs);
    }
  } else if (Is(n, "w:rPr")) {
    // Read with the run.
  } else if (Is(n, "w:tab") || Is(n, "w:ptab")) {
    Put(kTab, run);
  } else if (Is(n, "w:br")) {
    std::string_view type = n.attribute("w:type").value();
    Put(type == "page" ? kPageBreak : type == "column" ? kColumnBreak : kLineBreak, run);
  } else if (Is(n, "w:cr")) {
    Put(kLineBreak, run);
  } else if (Is(n, "w:noBreakHyphen")) {
    Put(kNonBreakingHyphen, run);
  } else if (Is(n, "w:softHyphen")) {
    Put(kSoftHyphen, run);
  } else if (Is(n, "w:sym")) {
    Symbol(n, run.props, run.ins, run.del, run.change);
  } else if (Is(n, "w:fldChar")) {
    FieldChar(n);
    run.text_attrs = nullptr;  // the hyperlink in force may have changed
  } else if (Is(n, "w:instrText") || Is(n, "w:delInstrText")) {
    // Field codes are not text; a HYPERLINK field's code gives its result a target.
    if (!fields_.empty() && !fields_.back().in_result && fields_.back().code.size() < 4096)
      fields_.back().code += n.child_value();
  } else if (Is(n, "w:footnoteReference") || Is(n, "w:endnoteReference") || Is(n, "w:footnoteRef") ||
             Is(n, "w:endnoteRef")) {
    NoteReference(n, run);
  } else if (Is(n, "w:drawing") || Is(n, "w:pict") || Is(n, "w:object") || Is(n, "mc:AlternateContent")) {
    if (!Visible()) return;
    auto obj = Object(n);
    const char16_t c = kObjectChar;
    Emit(std::u16string_view(&c, 1), MakeAttrs(run.props, run.ins, run.del, run.change, nullptr, obj));
  } else if (IsRevision(n)) {
    // A math run's revision wraps its properties and text inside the run.
    UnderRevision(n, &Impl::Run);
  } else if (Is(n, "w:ruby")) {
    Inline(n.child("w:rubyBase"));
  } else if (!RangeMark(n) && !PassedOverSilently(n.name()) && !Is(n, "m:rPr")) {
    Unknown(n);
  }
}

void StoryReader::Impl::FieldChar(const pugi::xml_node& n) {
  std::string_view type = n.attribute("w:fldCharType").value();
  if (type == "begin") {
    if (fields_.size() < 64) fields_.push_back({});
    else sink_.Add(part_.name, "fields nested deeper than 64 levels");
  } else if (type == "separate") {
    if (!fields_.empty() && !fields_.back().in_result) {
      Field& f = fields_.back();
      f.in_result = true;
      std::string target = HyperlinkTarget(f.code);
      if (!target.empty()) {
        f.sets_link = true;
        f.outer_link = hyperlink_;
        hyperlink_ = std::make_shared<const std::string>(target);
      }
    }
  } else if (type == "end") {
    if (!fields_.empty()) {
      if (fields_.back().sets_link) hyperlink_ = fields_.back().outer_link;
      fields_.pop_back();
    }
  }
}

void StoryReader::Impl::NoteReference(const pugi::xml_node& n, const RunState& run) {
  if (!Visible()) return;
  auto note = std::make_shared<NoteRef>();
  if (Is(n, "w:footnoteReference") || Is(n, "w:endnoteReference")) {
    note->endnote = Is(n, "w:endnoteReference");
    note->id = Int(n.attribute("w:id").value()).value_or(0);
    std::string_view custom = n.attribute("w:customMarkFollows").value();
    note->custom_mark = custom == "1" || custom == "true" || custom == "on";
  } else {
    // The note's own mark, in the note's story.
    if (note_id_ < 0) return;
    note->endnote = note_endnote_;
    note->id = note_id_;
  }
  const char16_t c = kNoteReference;
  Emit(std::u16string_view(&c, 1), MakeAttrs(run.props, run.ins, run.del, run.change, nullptr, nullptr, note));
}

void StoryReader::Impl::Symbol(const pugi::xml_node& n, const std::shared_ptr<const CharProps>& props,
            const std::shared_ptr<const RevisionMark>& ins, const std::shared_ptr<const RevisionMark>& del,
            const std::shared_ptr<const PropertyChange>& change) {
  if (!Visible()) return;
  const char* hex = n.attribute("w:char").value();
  char* end = nullptr;
  unsigned long code = std::strtoul(hex, &end, 16);
  if (end == hex || code < 0x20 || code > 0xFFFD || (code >= 0xD800 && code <= 0xDFFF)) {
    sink_.Add(part_.name, "symbol without a character passed over");
    return;
  }
  CharProps p = *props;
  if (pugi::xml_attribute f = n.attribute("w:font")) {
    p.fonts.ascii = p.fonts.h_ansi = p.fonts.cs = p.fonts.east_asia = std::string(f.value());
    p.fonts.ascii_theme.reset();
    p.fonts.h_ansi_theme.reset();
    p.fonts.cs_theme.reset();
    p.fonts.east_asia_theme.reset();
  }
  const char16_t c = static_cast<char16_t>(code);
  Emit(std::u16string_view(&c, 1),
       MakeAttrs(std::make_shared<const CharProps>(std::move(p)), ins, del, change));
}

}  // namespace engine::ooxml
