#include "engine/ooxml/read_document.h"

#include <array>
#include <cstring>
#include <optional>
#include <sstream>
#include <string_view>
#include <tuple>

#include "engine/model/text.h"
#include "engine/ooxml/read_drawing.h"
#include "engine/ooxml/read_props.h"
#include "engine/ooxml/xml_walk.h"

namespace engine::ooxml {

using namespace engine::model;

void DiagnosticSink::Add(const std::string& part, const std::string& message) {
  auto key = std::make_pair(part, message);
  auto it = index_.find(key);
  if (it != index_.end()) {
    ++list_[it->second].count;
    return;
  }
  index_.emplace(key, list_.size());
  list_.push_back({part, message, 1});
}

namespace {

bool Is(const pugi::xml_node& n, const char* name) { return std::strcmp(n.name(), name) == 0; }

// Input is checked UTF-8, but for character references to what is no character (a surrogate):
// those are dropped. Line ends become spaces; other control characters are dropped.
void AppendText(std::u16string& out, std::string_view s) {
  constexpr char32_t kNoCharacter = 0x110000;
  for (std::size_t i = 0; i < s.size();) {
    char32_t c = NextCodePoint(s, i, kNoCharacter);
    if (c == '\r' || c == '\n') c = ' ';
    // Other control characters (written as character references) would pass for the marks,
    // objects and breaks that the story codes with them: they are not text.
    if ((c < 0x20 && c != '\t') || c == 0xFFFE || c == 0xFFFF || c == kNoCharacter) continue;
    AppendUtf16(out, c);
  }
}

// Elements that carry nothing the model keeps: bookmarks, comment anchors, proofing marks,
// range markers, and the property elements handled by their parents.
bool PassedOverSilently(const char* name) {
  static const char* const kNames[] = {
      "w:bookmarkStart", "w:bookmarkEnd", "w:commentRangeStart", "w:commentRangeEnd", "w:proofErr",
      "w:permStart", "w:permEnd", "w:moveFromRangeStart", "w:moveFromRangeEnd", "w:moveToRangeStart",
      "w:moveToRangeEnd", "w:customXmlInsRangeStart", "w:customXmlInsRangeEnd", "w:customXmlDelRangeStart",
      "w:customXmlDelRangeEnd", "w:customXmlMoveFromRangeStart", "w:customXmlMoveFromRangeEnd",
      "w:customXmlMoveToRangeStart", "w:customXmlMoveToRangeEnd", "w:lastRenderedPageBreak", "w:pPr", "w:rPr",
      "w:sdtPr", "w:sdtEndPr", "w:smartTagPr", "w:customXmlPr", "w:tblPr", "w:tblGrid", "w:trPr", "w:tcPr",
      "w:tblPrEx", "w:annotationRef", "w:commentReference", "w:sectPr", "w:noProof", "w:separator",
      "w:continuationSeparator", "w:dayShort", "w:monthShort", "w:yearShort", "w:dayLong", "w:monthLong",
      "w:yearLong", "w:pgNum", "w:contentPart", "w:fldData", "w:ffData"};
  for (const char* k : kNames)
    if (std::strcmp(k, name) == 0) return true;
  return false;
}

// Namespaces whose elements a reader that does not know them may skip (Office extensions).
bool ExtensionPrefix(std::string_view name) {
  std::size_t colon = name.find(':');
  if (colon == std::string_view::npos) return false;
  std::string_view p = name.substr(0, colon);
  return p != "w" && p != "r" && p != "mc" && p != "m";
}

struct Field {
  bool in_result = false;
  std::string code;  // the field's instructions, gathered up to its separator
  bool sets_link = false;
  std::shared_ptr<const std::string> outer_link;  // the hyperlink in force around a HYPERLINK field
};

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

class StoryReader::Impl {
 public:
  Impl(Package& package, const XmlPart& part, DiagnosticSink& sink, Definitions& defs)
      : package_(package), part_(part), sink_(sink), defs_(defs) {
    for (auto& r : package_.Relationships(part_.name)) rels_.emplace(r.id, std::move(r));
    empty_char_ = std::make_shared<const CharProps>();
    empty_para_ = std::make_shared<const ParaProps>();
  }

  Story ReadBody(const pugi::xml_node& body) {
    BeginBody();
    BodyPiece(body, true);
    return EndBody();
  }

  void BeginBody() {
    story_ = Story();
    final_done_ = false;
    final_section_ = nullptr;
    final_section_change_ = nullptr;
  }

  void BodyPiece(const pugi::xml_node& body, bool last) {
    final_paragraph_ = pugi::xml_node();
    if (last) {
      pugi::xml_node sect = body.child("w:sectPr");
      final_section_ = std::make_shared<const SectionProps>(sect ? Section(sect) : SectionProps());
      final_section_change_ = sect ? SectionChange(sect) : nullptr;
      final_paragraph_ = LastParagraph(body);
    }
    Blocks(body);
  }

  Story EndBody() {
    if (!final_done_) {
      // The body ended with a table or held nothing: the story still ends with a paragraph.
      auto para = std::make_shared<ParaProps>();
      para->section = final_section_ ? final_section_ : std::make_shared<const SectionProps>();
      EmitMark(MarkKind::Paragraph, std::move(para), empty_char_, nullptr, nullptr, nullptr, final_section_change_);
    }
    Flush();
    return std::move(story_);
  }

  Story ReadHeaderFooter(const pugi::xml_node& root) {
    note_id_ = -1;
    return ReadStoryOf(root);
  }

  std::map<int, Story> ReadNotes(const pugi::xml_node& root, bool endnotes) {
    std::map<int, Story> out;
    const char* tag = endnotes ? "w:endnote" : "w:footnote";
    for (pugi::xml_node n = root.child(tag); n; n = n.next_sibling(tag)) {
      std::string_view type = n.attribute("w:type").value();
      if (!type.empty() && type != "normal") continue;
      auto id = Int(n.attribute("w:id").value());
      if (!id) continue;
      note_id_ = *id;
      note_endnote_ = endnotes;
      out.emplace(*id, ReadStoryOf(n));
    }
    return out;
  }

 private:
  // A story of its own (a note, a header): the blocks of `root`, ending with a paragraph mark.
  Story ReadStoryOf(const pugi::xml_node& root) {
    story_ = Story();
    final_section_ = nullptr;
    final_done_ = false;
    final_paragraph_ = LastParagraph(root);
    Blocks(root);
    if (!final_done_) EmitMark(MarkKind::Paragraph, empty_para_, empty_char_, nullptr, nullptr, nullptr, nullptr);
    Flush();
    return std::move(story_);
  }

  // ---- output -------------------------------------------------------------------------

  void Flush() {
    if (!pending_.empty()) story_.Append(pending_, pending_attrs_);
    pending_.clear();
  }

  void Emit(std::u16string_view text, const AttrPtr& attrs) {
    if (text.empty()) return;
    if (attrs != pending_attrs_) {
      Flush();
      pending_attrs_ = attrs;
    }
    pending_.append(text);
    if (pending_.size() >= 4096) Flush();
  }

  AttrPtr MakeAttrs(std::shared_ptr<const CharProps> props, std::shared_ptr<const RevisionMark> ins,
                    std::shared_ptr<const RevisionMark> del, std::shared_ptr<const PropertyChange> change,
                    std::shared_ptr<const MarkProps> mark = nullptr, std::shared_ptr<const ObjectData> object = nullptr,
                    std::shared_ptr<const NoteRef> note = nullptr) {
    if (!props) props = empty_char_;
    auto key = std::make_tuple(props.get(), ins.get(), del.get(), change.get(), mark.get(), object.get(), note.get(),
                               hyperlink_.get());
    auto it = attrs_cache_.find(key);
    if (it != attrs_cache_.end()) return it->second;
    auto a = std::make_shared<Attributes>();
    a->props = std::move(props);
    a->insertion = std::move(ins);
    a->deletion = std::move(del);
    a->change = std::move(change);
    a->mark = std::move(mark);
    a->object = std::move(object);
    a->note = std::move(note);
    a->hyperlink = hyperlink_;
    AttrPtr out = a;
    // Marks, objects and notes are one character each: caching them gains nothing.
    if (!out->mark && !out->object && !out->note) {
      if (attrs_cache_.size() > 4096) attrs_cache_.clear();
      attrs_cache_.emplace(key, out);
    }
    return out;
  }

  // The insertion and deletion in force for ordinary content.
  std::shared_ptr<const RevisionMark> Ins() const { return ins_ ? ins_ : cell_ins_ ? cell_ins_ : row_ins_; }
  std::shared_ptr<const RevisionMark> Del() const { return del_ ? del_ : cell_del_ ? cell_del_ : row_del_; }

  void EmitMark(MarkKind kind, std::shared_ptr<const ParaProps> para, std::shared_ptr<const CharProps> rpr,
                std::shared_ptr<const RevisionMark> ins, std::shared_ptr<const RevisionMark> del,
                std::shared_ptr<const CellProps> cell, std::shared_ptr<const PropertyChange> change,
                std::shared_ptr<const RowProps> row = nullptr) {
    auto mark = std::make_shared<MarkProps>();
    mark->kind = kind;
    mark->table_depth = depth_;
    mark->para = para ? std::move(para) : empty_para_;
    mark->cell = std::move(cell);
    mark->row = std::move(row);
    auto saved = hyperlink_;
    hyperlink_ = nullptr;
    const char16_t c = kind == MarkKind::Paragraph ? kParagraphMark : kCellOrRowMark;
    Emit(std::u16string_view(&c, 1), MakeAttrs(std::move(rpr), std::move(ins), std::move(del), std::move(change), mark));
    hyperlink_ = saved;
  }

  // ---- interning ----------------------------------------------------------------------

  std::shared_ptr<const RevisionMark> Mark(const pugi::xml_node& el, RevisionKind kind) {
    auto key = std::make_tuple(static_cast<int>(kind), std::string(el.attribute("w:author").value()),
                               std::string(el.attribute("w:date").value()));
    auto it = marks_.find(key);
    if (it != marks_.end()) return it->second;
    auto m = std::make_shared<const RevisionMark>(ParseMark(el, kind));
    marks_.emplace(std::move(key), m);
    return m;
  }

  std::shared_ptr<const CharProps> CharPropsOf(const pugi::xml_node& rpr) {
    if (!rpr || !rpr.first_child()) return empty_char_;
    CharProps p = ParseRunProps(rpr);
    for (const auto& c : recent_char_)
      if (c && *c == p) return c;
    auto s = std::make_shared<const CharProps>(std::move(p));
    recent_char_[recent_char_next_++ % recent_char_.size()] = s;
    return s;
  }

  std::shared_ptr<const ParaProps> ParaPropsOf(const pugi::xml_node& ppr) {
    if (!ppr) return empty_para_;
    ParaProps p = ParseParaProps(ppr);
    if (pugi::xml_node sect = ppr.child("w:sectPr")) p.section = std::make_shared<const SectionProps>(Section(sect));
    if (!p.section)
      for (const auto& c : recent_para_)
        if (c && *c == p) return c;
    auto s = std::make_shared<const ParaProps>(std::move(p));
    if (!s->section) recent_para_[recent_para_next_++ % recent_para_.size()] = s;
    return s;
  }

  SectionProps Section(const pugi::xml_node& sect) {
    SectionProps s = ParseSectionProps(sect);
    for (pugi::xml_node n = sect.first_child(); n; n = n.next_sibling()) {
      bool header = Is(n, "w:headerReference");
      if (!header && !Is(n, "w:footerReference")) continue;
      HeaderFooterRef ref;
      ref.kind = n.attribute("w:type").value();
      if (ref.kind.empty()) ref.kind = "default";
      auto it = rels_.find(n.attribute("r:id").value());
      if (it == rels_.end() || it->second.external || it->second.target.empty()) {
        sink_.Add(part_.name, "header or footer reference to a missing part passed over");
        continue;
      }
      ref.part = it->second.target;
      Keep(ref.part);
      (header ? s.headers : s.footers).push_back(std::move(ref));
    }
    return s;
  }

  // Keeps a part (and the parts its relationships name) for writing.
  void Keep(const std::string& name) {
    if (defs_.kept_parts.count(name) || !package_.Has(name)) return;
    try {
      defs_.kept_parts[name] = PartData{name, package_.ContentType(name), package_.Read(name)};
      std::size_t slash = name.rfind('/');
      std::string rels = name.substr(0, slash + 1) + "_rels/" + name.substr(slash + 1) + ".rels";
      if (package_.Has(rels)) {
        defs_.kept_parts[rels] = PartData{rels, package_.ContentType(rels), package_.Read(rels)};
        for (const auto& r : package_.Relationships(name))
          if (!r.external && !r.target.empty() && package_.Has(r.target) && !defs_.kept_parts.count(r.target))
            defs_.kept_parts[r.target] = PartData{r.target, package_.ContentType(r.target), package_.Read(r.target)};
      }
    } catch (const InputError& e) {
      sink_.Add(e.part.empty() ? name : e.part, std::string("part not kept: ") + e.what());
    }
  }

  std::shared_ptr<const PropertyChange> SectionChange(const pugi::xml_node& sect) {
    pugi::xml_node ch = sect.child("w:sectPrChange");
    if (!ch) return nullptr;
    auto pc = std::make_shared<PropertyChange>();
    pc->mark = ParseMark(ch, RevisionKind::Property);
    pc->old_section = std::make_shared<const SectionProps>(ParseSectionProps(ch.child("w:sectPr")));
    return pc;
  }

  // ---- structure ----------------------------------------------------------------------

  // The paragraph that ends a container's content, looking through content controls and
  // custom XML; null when the content ends with a table or has no paragraph.
  static pugi::xml_node LastParagraph(const pugi::xml_node& container) {
    for (pugi::xml_node n = container.last_child(); n; n = n.previous_sibling()) {
      if (n.type() != pugi::node_element) continue;
      if (Is(n, "w:p")) return n;
      if (Is(n, "w:tbl")) return {};
      if (Is(n, "w:sdt")) {
        pugi::xml_node inner = LastParagraph(n.child("w:sdtContent"));
        if (inner) return inner;
        if (n.child("w:sdtContent").child("w:tbl")) return {};
        continue;
      }
      if (Is(n, "w:customXml") || Is(n, "w:ins") || Is(n, "w:del") || Is(n, "w:moveTo") || Is(n, "w:moveFrom")) {
        pugi::xml_node inner = LastParagraph(n);
        if (inner) return inner;
        continue;
      }
      if (Is(n, "mc:AlternateContent")) {
        pugi::xml_node inner = LastParagraph(Choose(n));
        if (inner) return inner;
        continue;
      }
    }
    return {};
  }

  static pugi::xml_node Choose(const pugi::xml_node& alt) {
    pugi::xml_node c = alt.child("mc:Choice");
    return c ? c : alt.child("mc:Fallback");
  }

  void Unknown(const pugi::xml_node& n) {
    if (ExtensionPrefix(n.name())) return;
    sink_.Add(part_.name, std::string("unknown element ") + n.name() + " passed over");
  }

  // Block-level content: paragraphs, tables, and the containers that may hold them.
  void Blocks(const pugi::xml_node& container) {
    for (pugi::xml_node n = container.first_child(); n; n = n.next_sibling()) {
      if (n.type() != pugi::node_element) continue;
      if (Is(n, "w:p")) {
        Paragraph(n);
      } else if (Is(n, "w:tbl")) {
        Table(n);
      } else if (Is(n, "w:sdt")) {
        Blocks(n.child("w:sdtContent"));
      } else if (Is(n, "w:customXml")) {
        Blocks(n);
      } else if (Is(n, "w:ins") || Is(n, "w:moveTo")) {
        auto saved = ins_;
        ins_ = Mark(n, RevisionKind::Insertion);
        Blocks(n);
        ins_ = saved;
      } else if (Is(n, "w:del") || Is(n, "w:moveFrom")) {
        auto saved = del_;
        del_ = Mark(n, RevisionKind::Deletion);
        Blocks(n);
        del_ = saved;
      } else if (Is(n, "mc:AlternateContent")) {
        Blocks(Choose(n));
      } else if (Is(n, "w:altChunk")) {
        sink_.Add(part_.name, "imported content (w:altChunk) passed over");
      } else if (Is(n, "w:r") || Is(n, "w:hyperlink") || Is(n, "w:fldSimple") || Is(n, "w:smartTag")) {
        // Run content where a paragraph belongs: read it into a paragraph of its own.
        sink_.Add(part_.name, std::string("inline ") + n.name() + " outside a paragraph read as a paragraph");
        InlineElement(n);
        EmitMark(MarkKind::Paragraph, empty_para_, empty_char_, Ins(), Del(), nullptr, nullptr);
      } else if (!PassedOverSilently(n.name())) {
        Unknown(n);
      }
    }
  }

  void Paragraph(const pugi::xml_node& p) {
    pugi::xml_node ppr = p.child("w:pPr");
    auto para = ParaPropsOf(ppr);
    pugi::xml_node mark_rpr = ppr.child("w:rPr");
    auto rpr = CharPropsOf(mark_rpr);

    std::shared_ptr<const RevisionMark> ins = Ins(), del = Del();
    if (pugi::xml_node i = mark_rpr.child("w:ins")) ins = Mark(i, RevisionKind::Insertion);
    else if (pugi::xml_node m = mark_rpr.child("w:moveTo")) ins = Mark(m, RevisionKind::Insertion);
    if (pugi::xml_node d = mark_rpr.child("w:del")) del = Mark(d, RevisionKind::Deletion);
    else if (pugi::xml_node m = mark_rpr.child("w:moveFrom")) del = Mark(m, RevisionKind::Deletion);

    // Changes of the mark's own properties: one PropertyChange holding each kind that changed.
    std::shared_ptr<PropertyChange> change;
    auto ensure_mark = [&](const RevisionMark& m) {
      if (!change) {
        change = std::make_shared<PropertyChange>();
        change->mark = m;
      }
    };
    auto ensure = [&](const pugi::xml_node& el) { ensure_mark(ParseMark(el, RevisionKind::Property)); };
    if (pugi::xml_node c = ppr.child("w:pPrChange")) {
      ensure(c);
      change->old_para = std::make_shared<const ParaProps>(ParseParaProps(c.child("w:pPr")));
    }
    if (pugi::xml_node c = mark_rpr.child("w:rPrChange")) {
      ensure(c);
      change->old_char = std::make_shared<const CharProps>(ParseRunProps(c.child("w:rPr")));
    }
    pugi::xml_node num = ppr.child("w:numPr");
    pugi::xml_node numch = num.child("w:ins") ? num.child("w:ins") : num.child("w:numberingChange");
    if (numch) {
      ensure(numch);
      change->numbering = true;
    }
    pugi::xml_node sect = ppr.child("w:sectPr");
    if (sect) {
      if (auto sc = SectionChange(sect)) {
        ensure(sect.child("w:sectPrChange"));
        change->old_section = sc->old_section;
      }
    }

    bool is_final = p == final_paragraph_ && depth_ == 0;
    bool is_cell_end = p == cell_last_ && depth_ > 0;
    if (is_final) {
      final_done_ = true;
      if (final_section_ && !para->section) {
        auto copy = std::make_shared<ParaProps>(*para);
        copy->section = final_section_;
        para = copy;
        if (final_section_change_) {
          ensure_mark(final_section_change_->mark);
          change->old_section = final_section_change_->old_section;
        }
      }
    }

    if (is_cell_end && cell_change_) {
      ensure_mark(cell_change_->mark);
      change->old_cell = cell_change_->old_cell;
    }

    Inline(p);
    EmitMark(is_cell_end ? MarkKind::Cell : MarkKind::Paragraph, para, rpr, ins, del,
             is_cell_end ? cell_props_ : nullptr, change);
    if (is_cell_end) cell_done_ = true;
  }

  void Table(const pugi::xml_node& tbl) {
    if (depth_ >= 64) {
      sink_.Add(part_.name, "table nested deeper than 64 levels passed over");
      return;
    }
    pugi::xml_node tblpr = tbl.child("w:tblPr");
    TableProps tp = ParseTableProps(tblpr);
    for (pugi::xml_node g = tbl.child("w:tblGrid").child("w:gridCol"); g; g = g.next_sibling("w:gridCol"))
      tp.grid.push_back(Measure(g.attribute("w:w").value()).value_or(0));
    auto table = std::make_shared<const TableProps>(std::move(tp));
    std::shared_ptr<const PropertyChange> table_change;
    if (pugi::xml_node c = tblpr.child("w:tblPrChange")) {
      auto pc = std::make_shared<PropertyChange>();
      pc->mark = ParseMark(c, RevisionKind::Property);
      pc->old_table = std::make_shared<const TableProps>(ParseTableProps(c.child("w:tblPr")));
      table_change = pc;
    }
    if (pugi::xml_node g = tbl.child("w:tblGrid").child("w:tblGridChange")) {
      auto pc = std::make_shared<PropertyChange>(table_change ? *table_change : PropertyChange{});
      if (!table_change) {
        pc->mark = ParseMark(g, RevisionKind::Property);
        pc->old_table = table;
      }
      auto old = std::make_shared<TableProps>(*pc->old_table);
      old->grid.clear();
      for (pugi::xml_node c = g.child("w:tblGrid").child("w:gridCol"); c; c = c.next_sibling("w:gridCol"))
        old->grid.push_back(Measure(c.attribute("w:w").value()).value_or(0));
      pc->old_table = old;
      table_change = pc;
    }
    ++depth_;
    Rows(tbl, table, table_change);
    --depth_;
  }

  void Rows(const pugi::xml_node& container, const std::shared_ptr<const TableProps>& table,
            const std::shared_ptr<const PropertyChange>& table_change) {
    for (pugi::xml_node n = container.first_child(); n; n = n.next_sibling()) {
      if (n.type() != pugi::node_element) continue;
      if (Is(n, "w:tr")) Row(n, table, table_change);
      else if (Is(n, "w:sdt")) Rows(n.child("w:sdtContent"), table, table_change);
      else if (Is(n, "w:customXml")) Rows(n, table, table_change);
      else if (!PassedOverSilently(n.name())) Unknown(n);
    }
  }

  void Row(const pugi::xml_node& tr, const std::shared_ptr<const TableProps>& table,
           std::shared_ptr<const PropertyChange> table_change) {
    pugi::xml_node trpr = tr.child("w:trPr");
    RowProps rp = ParseRowProps(trpr);
    rp.table = table;
    auto row = std::make_shared<const RowProps>(std::move(rp));
    auto saved_ins = row_ins_, saved_del = row_del_, saved_cell_ins = cell_ins_, saved_cell_del = cell_del_;
    if (pugi::xml_node i = trpr.child("w:ins")) row_ins_ = Mark(i, RevisionKind::Insertion);
    if (pugi::xml_node d = trpr.child("w:del")) row_del_ = Mark(d, RevisionKind::Deletion);
    cell_ins_ = cell_del_ = nullptr;
    std::shared_ptr<const PropertyChange> change = table_change;
    if (pugi::xml_node c = trpr.child("w:trPrChange")) {
      auto pc = std::make_shared<PropertyChange>();
      pc->mark = ParseMark(c, RevisionKind::Property);
      pc->old_row = std::make_shared<const RowProps>(ParseRowProps(c.child("w:trPr")));
      if (table_change) pc->old_table = table_change->old_table;
      change = pc;
    }
    int saved_cells = cells_;
    cells_ = 0;
    Cells(tr);
    // A row holds at least one cell, as everything that walks rows expects.
    if (cells_ == 0) EmitMark(MarkKind::Cell, empty_para_, empty_char_, Ins(), Del(), std::make_shared<const CellProps>(), nullptr);
    cells_ = saved_cells;
    EmitMark(MarkKind::Row, empty_para_, empty_char_, row_ins_ ? row_ins_ : ins_, row_del_ ? row_del_ : del_, nullptr,
             change, row);
    row_ins_ = saved_ins;
    row_del_ = saved_del;
    cell_ins_ = saved_cell_ins;
    cell_del_ = saved_cell_del;
  }

  void Cells(const pugi::xml_node& container) {
    for (pugi::xml_node n = container.first_child(); n; n = n.next_sibling()) {
      if (n.type() != pugi::node_element) continue;
      if (Is(n, "w:tc")) Cell(n);
      else if (Is(n, "w:sdt")) Cells(n.child("w:sdtContent"));
      else if (Is(n, "w:customXml")) Cells(n);
      else if (!PassedOverSilently(n.name())) Unknown(n);
    }
  }

  void Cell(const pugi::xml_node& tc) {
    ++cells_;
    pugi::xml_node tcpr = tc.child("w:tcPr");
    auto saved_props = cell_props_;
    auto saved_last = cell_last_;
    bool saved_done = cell_done_;
    auto saved_ins = cell_ins_, saved_del = cell_del_;
    auto saved_change = cell_change_;
    cell_props_ = std::make_shared<const CellProps>(ParseCellProps(tcpr));
    if (pugi::xml_node i = tcpr.child("w:cellIns")) cell_ins_ = Mark(i, RevisionKind::Insertion);
    if (pugi::xml_node d = tcpr.child("w:cellDel")) cell_del_ = Mark(d, RevisionKind::Deletion);
    cell_change_ = nullptr;
    if (pugi::xml_node c = tcpr.child("w:tcPrChange")) {
      auto pc = std::make_shared<PropertyChange>();
      pc->mark = ParseMark(c, RevisionKind::Property);
      pc->old_cell = std::make_shared<const CellProps>(ParseCellProps(c.child("w:tcPr")));
      cell_change_ = pc;
    }
    cell_last_ = LastParagraph(tc);
    cell_done_ = false;
    Blocks(tc);
    if (!cell_done_)
      EmitMark(MarkKind::Cell, empty_para_, empty_char_, Ins(), Del(), cell_props_, cell_change_);
    cell_props_ = saved_props;
    cell_last_ = saved_last;
    cell_done_ = saved_done;
    cell_ins_ = saved_ins;
    cell_del_ = saved_del;
    cell_change_ = saved_change;
  }

  // ---- inline content -----------------------------------------------------------------

  bool Visible() const {
    for (const Field& f : fields_)
      if (!f.in_result) return false;
    return true;
  }

  void Inline(const pugi::xml_node& container) {
    for (pugi::xml_node n = container.first_child(); n; n = n.next_sibling())
      if (n.type() == pugi::node_element) InlineElement(n);
  }

  void InlineElement(const pugi::xml_node& n) {
    const char* name = n.name();
    if (Is(n, "w:r") || Is(n, "m:r")) {
      Run(n);
    } else if (Is(n, "w:ins") || Is(n, "w:moveTo")) {
      auto saved = ins_;
      ins_ = Mark(n, RevisionKind::Insertion);
      Inline(n);
      ins_ = saved;
    } else if (Is(n, "w:del") || Is(n, "w:moveFrom")) {
      auto saved = del_;
      del_ = Mark(n, RevisionKind::Deletion);
      Inline(n);
      del_ = saved;
    } else if (Is(n, "w:hyperlink")) {
      auto saved = hyperlink_;
      std::string target;
      if (pugi::xml_attribute id = n.attribute("r:id")) {
        auto it = rels_.find(id.value());
        if (it != rels_.end()) target = it->second.target;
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
    } else if (!PassedOverSilently(name)) {
      Unknown(n);
    }
  }

  void Run(const pugi::xml_node& r) {
    pugi::xml_node rpr = r.child("w:rPr");
    auto props = CharPropsOf(rpr);
    std::shared_ptr<const PropertyChange> change;
    if (pugi::xml_node c = rpr.child("w:rPrChange")) {
      auto pc = std::make_shared<PropertyChange>();
      pc->mark = ParseMark(c, RevisionKind::Property);
      pc->old_char = std::make_shared<const CharProps>(ParseRunProps(c.child("w:rPr")));
      change = pc;
    }
    auto ins = Ins(), del = Del();
    AttrPtr attrs;
    auto text_attrs = [&]() -> const AttrPtr& {
      if (!attrs) attrs = MakeAttrs(props, ins, del, change);
      return attrs;
    };
    auto put = [&](char16_t c) {
      if (Visible()) Emit(std::u16string_view(&c, 1), text_attrs());
    };
    for (pugi::xml_node n = r.first_child(); n; n = n.next_sibling()) {
      if (n.type() != pugi::node_element) continue;
      const char* name = n.name();
      if (Is(n, "w:t") || Is(n, "w:delText") || Is(n, "m:t")) {
        if (!Visible()) continue;
        scratch_.clear();
        AppendText(scratch_, n.child_value());
        Emit(scratch_, text_attrs());
      } else if (Is(n, "w:tab") || Is(n, "w:ptab")) {
        put(kTab);
      } else if (Is(n, "w:br")) {
        std::string_view type = n.attribute("w:type").value();
        put(type == "page" ? kPageBreak : type == "column" ? kColumnBreak : kLineBreak);
      } else if (Is(n, "w:cr")) {
        put(kLineBreak);
      } else if (Is(n, "w:noBreakHyphen")) {
        put(kNonBreakingHyphen);
      } else if (Is(n, "w:softHyphen")) {
        put(kSoftHyphen);
      } else if (Is(n, "w:sym")) {
        Symbol(n, props, ins, del, change);
      } else if (Is(n, "w:fldChar")) {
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
        attrs = nullptr;  // the hyperlink in force may have changed
      } else if (Is(n, "w:instrText") || Is(n, "w:delInstrText")) {
        // Field codes are not text; a HYPERLINK field's code gives its result a target.
        if (!fields_.empty() && !fields_.back().in_result && fields_.back().code.size() < 4096)
          fields_.back().code += n.child_value();
      } else if (Is(n, "w:footnoteReference") || Is(n, "w:endnoteReference")) {
        if (!Visible()) continue;
        auto note = std::make_shared<NoteRef>();
        note->endnote = Is(n, "w:endnoteReference");
        note->id = Int(n.attribute("w:id").value()).value_or(0);
        std::string_view custom = n.attribute("w:customMarkFollows").value();
        note->custom_mark = custom == "1" || custom == "true" || custom == "on";
        const char16_t c = kNoteReference;
        Emit(std::u16string_view(&c, 1), MakeAttrs(props, ins, del, change, nullptr, nullptr, note));
      } else if (Is(n, "w:footnoteRef") || Is(n, "w:endnoteRef")) {
        if (!Visible() || note_id_ < 0) continue;
        auto note = std::make_shared<NoteRef>();
        note->endnote = note_endnote_;
        note->id = note_id_;
        const char16_t c = kNoteReference;
        Emit(std::u16string_view(&c, 1), MakeAttrs(props, ins, del, change, nullptr, nullptr, note));
      } else if (Is(n, "w:drawing") || Is(n, "w:pict") || Is(n, "w:object") || Is(n, "mc:AlternateContent")) {
        if (!Visible()) continue;
        auto obj = Object(n);
        const char16_t c = kObjectChar;
        Emit(std::u16string_view(&c, 1), MakeAttrs(props, ins, del, change, nullptr, obj));
      } else if (Is(n, "w:ins") || Is(n, "w:moveTo") || Is(n, "w:del") || Is(n, "w:moveFrom")) {
        // A math run's revision wraps its properties and text inside the run.
        bool insertion = Is(n, "w:ins") || Is(n, "w:moveTo");
        auto& slot = insertion ? ins_ : del_;
        auto saved = slot;
        slot = Mark(n, insertion ? RevisionKind::Insertion : RevisionKind::Deletion);
        Run(n);
        slot = saved;
      } else if (Is(n, "w:ruby")) {
        Inline(n.child("w:rubyBase"));
      } else if (!PassedOverSilently(name) && !Is(n, "m:rPr") && !Is(n, "w:rPr")) {
        Unknown(n);
      }
    }
  }

  void Symbol(const pugi::xml_node& n, const std::shared_ptr<const CharProps>& props,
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

  std::shared_ptr<const ObjectData> Object(const pugi::xml_node& el) {
    auto obj = std::make_shared<ObjectData>();
    std::tie(obj->width_emu, obj->height_emu) = ObjectExtent(el);
    ForEachElement(el, [&](const pugi::xml_node& n) { KeepObjectParts(n, *obj); });
    obj->anchor = ParseAnchor(el, obj->width_emu, obj->height_emu);
    obj->picture = PictureRelationship(el, *obj);
    // The element with the namespaces of its part declared on it, so that it stands alone.
    pugi::xml_document copy;
    pugi::xml_node root = copy.append_copy(el);
    for (const auto& [prefix, uri] : part_.root_namespaces)
      if (!root.attribute(("xmlns:" + prefix).c_str())) root.append_attribute(("xmlns:" + prefix).c_str()) = uri.c_str();
    obj->xml = ToXml(root);
    return obj;
  }

  // The parts and external targets the relationship attributes (r:...) of `n` name.
  void KeepObjectParts(const pugi::xml_node& n, ObjectData& obj) {
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
      if (std::strncmp(a.name(), "r:", 2) != 0) continue;
      std::string id = a.value();
      auto it = rels_.find(id);
      if (it == rels_.end() || obj.parts.count(id) || obj.external_targets.count(id)) continue;
      if (it->second.external) {
        obj.external_targets[id] = it->second.target;
      } else if (!it->second.target.empty() && package_.Has(it->second.target)) {
        try {
          obj.parts[id] = PartData{it->second.target, package_.ContentType(it->second.target),
                                   package_.Read(it->second.target)};
        } catch (const InputError& e) {
          sink_.Add(e.part, std::string("object part not kept: ") + e.what());
        }
      }
    }
  }

  Package& package_;
  const XmlPart& part_;
  DiagnosticSink& sink_;
  Definitions& defs_;
  std::map<std::string, Relationship> rels_;

  Story story_;
  std::u16string pending_, scratch_;
  AttrPtr pending_attrs_;
  std::map<std::tuple<const void*, const void*, const void*, const void*, const void*, const void*, const void*,
                      const void*>,
           AttrPtr>
      attrs_cache_;
  std::map<std::tuple<int, std::string, std::string>, std::shared_ptr<const RevisionMark>> marks_;
  std::array<std::shared_ptr<const CharProps>, 16> recent_char_;
  std::size_t recent_char_next_ = 0;
  std::array<std::shared_ptr<const ParaProps>, 16> recent_para_;
  std::size_t recent_para_next_ = 0;
  std::shared_ptr<const CharProps> empty_char_;
  std::shared_ptr<const ParaProps> empty_para_;

  std::shared_ptr<const RevisionMark> ins_, del_, row_ins_, row_del_, cell_ins_, cell_del_;
  std::shared_ptr<const std::string> hyperlink_;
  std::vector<Field> fields_;
  int depth_ = 0;
  int cells_ = 0;  // cells read in the current row
  pugi::xml_node cell_last_;
  bool cell_done_ = false;
  std::shared_ptr<const CellProps> cell_props_;
  std::shared_ptr<const PropertyChange> cell_change_;
  pugi::xml_node final_paragraph_;
  bool final_done_ = false;
  std::shared_ptr<const SectionProps> final_section_;
  std::shared_ptr<const PropertyChange> final_section_change_;
  int note_id_ = -1;
  bool note_endnote_ = false;
};

StoryReader::StoryReader(Package& package, const XmlPart& part, DiagnosticSink& sink, Definitions& defs)
    : impl_(std::make_unique<Impl>(package, part, sink, defs)) {}
StoryReader::~StoryReader() = default;
Story StoryReader::ReadBody(const pugi::xml_node& body) { return impl_->ReadBody(body); }
void StoryReader::BeginBody() { impl_->BeginBody(); }
void StoryReader::BodyPiece(const pugi::xml_node& body, bool last) { impl_->BodyPiece(body, last); }
Story StoryReader::EndBody() { return impl_->EndBody(); }
Story StoryReader::ReadHeaderFooter(const pugi::xml_node& root) { return impl_->ReadHeaderFooter(root); }
std::map<int, Story> StoryReader::ReadNotes(const pugi::xml_node& root, bool endnotes) {
  return impl_->ReadNotes(root, endnotes);
}

}  // namespace engine::ooxml
