/*
 * Turns a story, a run of text whose marks end paragraphs, cells and rows, into WordprocessingML.
 * WriteBlocks lists the marks with their table depth, and Blocks, Table and Row call one another
 * over index ranges of that list to rebuild the nesting. Paragraph writes the properties and
 * comment marks, then hands its text to Runs, which nests hyperlinks, revisions and runs and
 * passes the characters to RunContent. Text is held back until its run ends or another element
 * must come, so that pieces join in one w:t. The styles, numbering, comments and ids used on the
 * way gather in the shared WriteState, and relationships in PartRels.
 */
#include "engine/ooxml/write_story.h"

#include <algorithm>

#include <cstring>
#include <sstream>

#include <pugixml.hpp>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/ooxml/xml_walk.h"

namespace engine::ooxml {

using namespace engine::model;

namespace {

// Two missing marks are the same, one missing mark differs from any present one. Moves must also
// agree in their flag and name, since OpenRevision writes the name on the range around them.
bool SameMark(const RevisionMark* a, const RevisionMark* b) {
  if (!a || !b) return a == b;
  return a == b || (a->SameRevision(*b) && a->move == b->move && a->move_name == b->move_name);
}

// Compared by text when the pointers differ, so that neighbouring runs holding separate copies of
// one target stay in one w:hyperlink.
bool SameLink(const std::string* a, const std::string* b) {
  if (!a || !b) return a == b;
  return a == b || *a == *b;
}

// The relationship type for a part an object refers to, from its content type, else from the
// element that refers to it.
std::string RelKindFor(const PartData& part, std::string_view element) {
  // The first match wins. A content type ending in "spreadsheetml.sheet", say, passes the image,
  // OLE, chart and diagram tests and comes out as "package"; the element's name counts only when
  // no content type test matches, and "image" is what remains.
  const std::string& ct = part.content_type;
  if (ct.rfind("image/", 0) == 0) return "image";
  if (ct.find("oleObject") != std::string::npos) return "oleObject";
  if (ct.find("drawingml.chart+xml") != std::string::npos) return "chart";
  if (ct.find("diagramData") != std::string::npos) return "diagramData";
  if (ct.find("diagramLayout") != std::string::npos) return "diagramLayout";
  if (ct.find("diagramStyle") != std::string::npos) return "diagramQuickStyle";
  if (ct.find("diagramColors") != std::string::npos) return "diagramColors";
  if (ct.find("diagramDrawing") != std::string::npos)
    return "http://schemas.microsoft.com/office/2007/relationships/diagramDrawing";
  if (ct.find("package") != std::string::npos || ct.find("spreadsheetml") != std::string::npos ||
      ct.find("presentationml") != std::string::npos || ct.find("wordprocessingml.document") != std::string::npos)
    return "package";
  if (element == "o:OLEObject") return "oleObject";
  return "image";
}

// An index no mark can have: RowEnd returns it for "no row", and final_mark_ holds it when no
// section goes back to the caller.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The end of the text at `from` in a run: the index of the first control character after it,
// else the run's size. `doubled` tells whether that text holds two spaces in a row.
std::size_t TextEnd(std::u16string_view text, std::size_t from, bool& doubled) {
  // Returns `from` itself when a control character stands there, which is how RunContent tells
  // that it has a character to handle and no text. `doubled` is set but not reset here, so the
  // caller passes it in as false.
  std::size_t k = from;
  bool space_before = false;  // the unit before k is a space (k > from)
#if defined(__SSE2__)
  // The subtraction saturates: 0x1F and anything below become 0, while 0x20 leaves 1. Eight units
  // are read at a time, and only while eight remain, so the load stays inside the text.
  const __m128i last_control = _mm_set1_epi16(0x1F), zero = _mm_setzero_si128(), space = _mm_set1_epi16(' ');
  for (; k + 8 <= text.size(); k += 8) {
    // A block with a control character in it is left whole to the loop below, which finds the
    // exact unit; `space_before` still describes the unit before that block.
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + k));
    // A unit is a control character when nothing is left of it once 0x1F is taken away.
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(v, last_control), zero)) != 0) break;
    // Two bits a unit: a space followed by one is a pair of bits two places up.
    const auto spaces = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(v, space)));
    // Spaces at units 3 and 4 give the bits 0x3C0; shifted they are 0xF0, and the two share 0xC0,
    // so a pair is found. A lone space at unit 3 gives 0xC0 and 0x30, which share nothing. The
    // second test catches a pair split between two blocks, and 0x8000 below is the last unit's
    // bit, kept for the next block.
    if ((spaces & (spaces >> 2)) != 0 || (space_before && (spaces & 1))) doubled = true;
    space_before = (spaces & 0x8000) != 0;
  }
#endif
  // Takes the last units, fewer than eight, or the block that holds the control character; without
  // SSE2 it does the whole text.
  for (; k < text.size() && text[k] >= 0x20; ++k) {
    const bool is_space = text[k] == u' ';
    if (is_space && space_before) doubled = true;
    space_before = is_space;
  }
  return k;
}


// An XML part an object refers to (a chart, a diagram) comes without relationships of its own,
// so what it refers to through them is taken out: the optional elements that only point
// elsewhere (a chart's embedded workbook, its user shapes), and any other reference attribute.
std::string WithoutRelationships(const PartData& part) {
  // Parts that are not "+xml", do not parse or refer to nothing come back byte for byte. The
  // length is tested first because `size() - 4` is unsigned and would wrap round for a shorter
  // type.
  const std::string& ct = part.content_type;
  if (ct.size() < 4 || ct.compare(ct.size() - 4, 4, "+xml") != 0) return part.bytes;
  pugi::xml_document doc;
  // Whitespace between elements and the XML declaration are kept as nodes, so that saving gives
  // them back.
  if (!doc.load_buffer(part.bytes.data(), part.bytes.size(), pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata))
    return part.bytes;
  if (!RefersToRelationship(doc.document_element())) return part.bytes;
  // Elements that only point at another part go; other references lose their attribute.
  std::vector<pugi::xml_node> doomed;
  // The elements to drop are gathered and removed after the walk, which still has to step on from
  // them. `n` is a handle to the same node as `e`, so a change to it changes the document.
  ForEachElement(doc.document_element(), [&](const pugi::xml_node& e) {
    pugi::xml_node n = e;
    std::string_view local = n.name();
    if (auto colon = local.find(':'); colon != std::string_view::npos) local.remove_prefix(colon + 1);
    bool refers = false;
    for (pugi::xml_attribute a = n.first_attribute(); a;) {
      // The next attribute is taken first, since removing `a` ends its use as a place to go on
      // from.
      pugi::xml_attribute next = a.next_attribute();
      if (std::strncmp(a.name(), "r:", 2) == 0 && *a.value()) {
        refers = true;
        if (local != "externalData" && local != "userShapes") n.remove_attribute(a);
      }
      a = next;
    }
    if (refers && (local == "externalData" || local == "userShapes")) doomed.push_back(n);
  });
  // Inner ones first, while the elements around them stand.
  for (auto d = doomed.rbegin(); d != doomed.rend(); ++d) d->parent().remove_child(*d);
  std::ostringstream out;
  doc.save(out, "", pugi::format_raw);
  return out.str();
}

}  // namespace

// What the writer numbers and notes goes into the caller's `state`, which write_ranges.cc reads
// back after writing, so `state` and `rels` must outlive the writer.
StoryWriter::StoryWriter(WriteState& state, PartRels& rels, std::string part, StoryKind kind, PartRelId header_rel)
    : state_(state), rels_(rels), part_(std::move(part)), kind_(kind), header_rel_(std::move(header_rel)) {}

void StoryWriter::WriteBlocks(XmlWriter& w, const Story& story, std::shared_ptr<const SectionProps>* body_section,
                              std::shared_ptr<const PropertyChange>* body_section_change) {
  // Set for the length of this call: Paragraph, Runs and RunContent read the story through these
  // two, and both are dropped at the end. `marks_` points into the story's attributes, so the
  // story must not change meanwhile.
  story_ = &story;
  cursor_.emplace(story);
  marks_.clear();
  // A paragraph end without mark data counts as a plain paragraph outside tables, and a negative
  // depth is taken as 0, so that Blocks can rely on depths from 0 up.
  story.ForEachParagraphEnd([&](Pos pos, const Attributes& a) {
    MarkKind kind = a.mark ? a.mark->kind : MarkKind::Paragraph;
    int depth = a.mark ? a.mark->table_depth : 0;
    if (depth < 0) depth = 0;
    marks_.push_back({pos, &a, kind, depth});
  });
  // Text after the last mark (a story that breaks the final-mark rule) still gets a paragraph.
  Pos last_end = marks_.empty() ? 0 : marks_.back().pos + 1;
  final_mark_ = kNone;
  // The last mark's section belongs to the body and goes back to the caller, to be written by
  // WriteBodySection. Its index is remembered so that Paragraph does not write the same section a
  // second time. Without `body_section` the index stays kNone and the section is written in its
  // paragraph.
  if (body_section && !marks_.empty()) {
    final_mark_ = marks_.size() - 1;
    const Attributes* fa = marks_.back().attrs;
    if (fa->mark && fa->mark->para && fa->mark->para->section) {
      *body_section = fa->mark->para->section;
      if (body_section_change && fa->change && fa->change->old_section) *body_section_change = fa->change;
    }
  }
  Blocks(w, 0, marks_.size(), 0);
  // With the last mark at 9 and a length of 12, `last_end` is 10 and the units 10 and 11 get a
  // paragraph of their own. An empty story has no marks and gets one empty paragraph.
  if (last_end < story.Length()) {
    w.Open("w:p");
    Runs(w, last_end, story.Length());
    w.Close("w:p");
  } else if (marks_.empty() || marks_.back().depth > 0) {
    // A story's content ends with a paragraph, also one whose last mark stands in a table.
    w.Raw("<w:p/>");
  }
  story_ = nullptr;
  cursor_.reset();
}

// Uses the same header lookup, raw children and revision ids as the sections inside the text, so
// ids stay unique across both.
void StoryWriter::WriteBodySection(XmlWriter& w, const SectionProps& s, const PropertyChange* change) {
  WriteSectionProps(w, s, header_rel_, state_.raw, change, state_.ids);
}

// Writes the marks [b, e) as content at `depth`: a mark no deeper is a paragraph, a deeper one
// begins a table one level down. Take the marks cell 2, row 2, cell 1, row 1 from depth 0: Table
// at depth 1 finds the row at index 3, its cell calls Blocks for the first three marks, and there
// the depth 2 marks become a nested table before the outer cell's own last paragraph.
void StoryWriter::Blocks(XmlWriter& w, std::size_t b, std::size_t e, int depth) {
  std::size_t i = b;
  while (i < e) {
    if (marks_[i].depth <= depth) {
      // A row mark at the depth of the table being written gives no paragraph. At depth 0 there is
      // no table around it, so it is written as one and its text is kept.
      if (marks_[i].kind != MarkKind::Row || marks_[i].depth < depth || depth == 0) {
        Paragraph(w, i);
      }
      // Going down by one level at a time lets a mark at depth 2 open both tables it stands in.
      // Table returns `i` unchanged when it wrote nothing, and the paragraph below then makes sure
      // the loop moves on.
      ++i;
    } else if (std::size_t next = Table(w, i, e, depth + 1); next != i) {
      i = next;
    } else {  // no row ends here: the content is written as plain paragraphs
      Paragraph(w, i);
      ++i;
    }
    // Called between top-level blocks only, where no element opened by Blocks is still open.
    if (depth == 0 && after_block) after_block();
  }
}

// The index of the row mark at `depth` that ends the row starting at `from`, or kNone when a
// shallower mark (or `e`) comes first.
std::size_t StoryWriter::RowEnd(std::size_t from, std::size_t e, int depth) const {
  for (std::size_t j = from; j < e; ++j) {
    // Deeper marks are passed over, since they belong to tables nested in this row's cells; a
    // shallower one means the enclosing cell or text has gone on without a row end.
    if (marks_[j].depth < depth) return kNone;
    if (marks_[j].depth == depth && marks_[j].kind == MarkKind::Row) return j;
  }
  return kNone;
}

// Writes the rows from `b` that share one table and returns the index after the last, or `b` when
// no row ends there. That test comes before anything is opened, so the caller can still write
// paragraphs instead.
std::size_t StoryWriter::Table(XmlWriter& w, std::size_t b, std::size_t e, int depth) {
  std::size_t first = RowEnd(b, e, depth);
  if (first == kNone) return b;
  // The table's properties and their change are read from the mark that ends its first row.
  const Attributes* fa = marks_[first].attrs;
  const RowProps* first_row = fa->mark ? fa->mark->row.get() : nullptr;
  const TableProps* table = first_row ? first_row->table.get() : nullptr;
  static const TableProps kNoTable;
  const TableProps& tp = table ? *table : kNoTable;

  w.Open("w:tbl");
  if (tp.style) state_.styles.insert(*tp.style);
  const PropertyChange* change = fa->change && fa->change->old_table ? fa->change.get() : nullptr;
  if (change && change->old_table && change->old_table->style) state_.styles.insert(*change->old_table->style);
  WriteTableProps(w, tp, state_.raw, change, state_.ids);
  w.Open("w:tblGrid");
  if (!tp.grid.empty()) {
    for (Twips g : tp.grid) w.Open("w:gridCol").Attr("w:w", g).Close("w:gridCol");
  } else {
    // No grid stated: one column per grid unit of the first row, widths from its cells.
    std::vector<Twips> cols;
    for (int k = 0; k < (first_row ? first_row->grid_before : 0); ++k) cols.push_back(0);
    for (std::size_t j = b; j < first; ++j) {
      if (marks_[j].depth != depth || marks_[j].kind != MarkKind::Cell) continue;
      const CellProps* cp = marks_[j].attrs->mark ? marks_[j].attrs->mark->cell.get() : nullptr;
      int span = cp && cp->grid_span > 1 ? cp->grid_span : 1;
      // A cell 3000 wide over three grid columns gives three of 1000. A width in another unit than
      // "dxa" counts as 0 and takes the fallback below.
      Twips width = cp && cp->width && cp->width_type == "dxa" ? *cp->width / span : 0;
      for (int k = 0; k < span; ++k) cols.push_back(width);
    }
    for (int k = 0; k < (first_row ? first_row->grid_after : 0); ++k) cols.push_back(0);
    // At least one column, which also keeps the division below from dividing by zero. With four
    // columns the fallback is 9360 / 4 = 2340.
    if (cols.empty()) cols.push_back(0);
    Twips fallback = static_cast<Twips>(9360 / static_cast<Twips>(cols.size()));
    for (Twips c : cols) w.Open("w:gridCol").Attr("w:w", c > 0 ? c : fallback).Close("w:gridCol");
  }
  w.Close("w:tblGrid");

  std::size_t i = b;
  while (i < e) {
    std::size_t r = RowEnd(i, e, depth);
    if (r == kNone) break;
    const Attributes* ra = marks_[r].attrs;
    const TableProps* this_table = ra->mark && ra->mark->row ? ra->mark->row->table.get() : nullptr;
    // Rows belong to one table when they point at the same TableProps object, not merely at equal
    // ones. At another pointer the table ends, and Blocks calls Table again for the row at `i`.
    if (i != b && this_table != table) break;
    Row(w, i, r, depth);
    i = r + 1;
    // Marks left at this depth or deeper may form another row; if RowEnd finds none, they go back
    // to Blocks, which writes them as paragraphs.
    if (i >= e || marks_[i].depth < depth) break;
  }
  w.Close("w:tbl");
  return i;
}

// Writes the marks [b, row_mark) as the cells of one row. The row mark itself gives the row's
// properties, and its insertion and deletion are those of the whole row.
void StoryWriter::Row(XmlWriter& w, std::size_t b, std::size_t row_mark, int depth) {
  const Attributes* ra = marks_[row_mark].attrs;
  w.Open("w:tr");
  static const RowProps kNoRow;
  const RowProps& rp = ra->mark && ra->mark->row ? *ra->mark->row : kNoRow;
  const PropertyChange* change = ra->change && ra->change->old_row ? ra->change.get() : nullptr;
  WriteRowProps(w, rp, state_.raw, ra->insertion.get(), ra->deletion.get(), change, state_.ids);
  std::size_t cell_begin = b;
  int cells = 0;
  for (std::size_t j = b; j < row_mark; ++j) {
    // Marks that are not this row's cell ends are content and stay in the range from `cell_begin`
    // until the next cell mark takes them in.
    if (marks_[j].depth != depth || marks_[j].kind != MarkKind::Cell) continue;
    const Attributes* ca = marks_[j].attrs;
    w.Open("w:tc");
    static const CellProps kNoCell;
    const CellProps& cp = ca->mark && ca->mark->cell ? *ca->mark->cell : kNoCell;
    const PropertyChange* cchange = ca->change && ca->change->old_cell ? ca->change.get() : nullptr;
    WriteCellProps(w, cp, state_.raw, cchange, state_.ids);
    // The range takes in the cell mark, which also ends the cell's last paragraph, so the w:tc
    // closes after a w:p as the format requires.
    Blocks(w, cell_begin, j + 1, depth);
    w.Close("w:tc");
    ++cells;
    cell_begin = j + 1;
  }
  if (cell_begin < row_mark || cells == 0) {
    // Content after the last cell mark, or a row without cells: one more cell keeps it.
    w.Open("w:tc");
    // A w:tc must hold a paragraph, hence the empty one for a row without cells.
    if (cell_begin < row_mark)
      Blocks(w, cell_begin, row_mark, depth);
    else
      w.Raw("<w:p/>");
    w.Close("w:tc");
  }
  w.Close("w:tr");
}

void StoryWriter::NoteParaStyles(const ParaProps& p) {
  // Called for old properties as well as present ones, since both are written and name styles. A
  // num_id of 0 means "no numbering" and refers to no definition, so it is not noted.
  if (p.style) state_.styles.insert(*p.style);
  if (p.numbering && p.numbering->num_id > 0) state_.nums.insert(p.numbering->num_id);
}

void StoryWriter::NoteStyles(const Attributes& a) {
  // Runs share their properties: those noted last are not looked up again.
  if (a.props && a.props->style && a.props.get() != noted_props_) {
    state_.styles.insert(*a.props->style);
    noted_props_ = a.props.get();
  }
  if (a.change) {
    if (a.change->old_char && a.change->old_char->style) state_.styles.insert(*a.change->old_char->style);
    if (a.change->old_para) NoteParaStyles(*a.change->old_para);
  }
}

void StoryWriter::Paragraph(XmlWriter& w, std::size_t i) {
  const Mark& m = marks_[i];
  // The text begins after the mark before: with marks at 4 and 9, the second paragraph holds 5 to
  // 8 and its mark is 9.
  Pos start = i == 0 ? 0 : marks_[i - 1].pos + 1;
  const Attributes& a = *m.attrs;
  const ParaProps* para = a.mark ? a.mark->para.get() : nullptr;
  if (para) NoteParaStyles(*para);
  NoteStyles(a);

  w.Open("w:p");
  static const CharProps kNoChar;
  const CharProps& mark_props = a.props ? *a.props : kNoChar;
  const PropertyChange* change = a.change.get();
  // Sections end only outside tables and only in the main text.
  bool section_here = kind_ == StoryKind::Main && m.depth == 0 && para && para->section && i != final_mark_;
  bool para_change = change && change->old_para;
  // The change's own mark serves as the insertion mark of the numbering.
  const RevisionMark* numbering_ins = change && change->numbering ? &change->mark : nullptr;
  static const ParaProps kEmptyPara;
  bool empty_para = !para || *para == kEmptyPara;
  static const CharProps kEmptyChar;
  bool mark_rpr = a.insertion || a.deletion || (change && change->old_char) || !(mark_props == kEmptyChar);
  // A paragraph with nothing to say gets no w:pPr at all.
  if (!empty_para || mark_rpr || para_change || numbering_ins) {
    w.Open("w:pPr");
    static const ParaProps kNoPara;
    // The order is the schema's: the base properties, the mark's w:rPr, w:sectPr and last
    // w:pPrChange. Ids are drawn in the same order.
    WriteParaPropsBase(w, para ? *para : kNoPara, numbering_ins, &state_.ids);
    WriteMarkRunProps(w, mark_props, a.insertion.get(), a.deletion.get(), change, state_.ids);
    if (section_here) {
      const PropertyChange* sc = change && change->old_section ? change : nullptr;
      WriteSectionProps(w, *para->section, header_rel_, state_.raw, sc, state_.ids);
    }
    if (para_change) {
      w.Open("w:pPrChange");
      WriteMarkAttrs(w, change->mark, state_.ids.Next());
      w.Open("w:pPr");
      WriteParaPropsBase(w, *change->old_para);
      w.Close("w:pPr");
      w.Close("w:pPrChange");
    }
    w.Close("w:pPr");
  }
  // A comment range ends after the last character it holds, which may be a mark: ranges that
  // the paragraph's first character does not continue end here, and those its mark starts open
  // after its runs (the story's final mark, after which no paragraph follows, stays out).
  if (!open_comments_.empty()) CommentMarks(w, story_->AttrsAt(start)->comments.get(), false);
  if (start < m.pos) Runs(w, start, m.pos);
  if (m.pos + 1 < story_->Length())
    CommentMarks(w, a.comments.get(), true);
  else if (!open_comments_.empty())
    CommentMarks(w, nullptr, false);
  w.Close("w:p");
}

// Ends the open ranges that `next` lacks and, with `open_new`, starts those it adds. From {1, 3}
// to {3, 4}, 1 ends, 3 stays and 4 starts, leaving {3, 4}; without `open_new` it leaves {3}. Both
// lists must be sorted for the binary searches, and `open_comments_` is kept so by inserting in
// place. A null `next` means no comments; the local kNone hides the index of that name.
void StoryWriter::CommentMarks(XmlWriter& w, const std::vector<int>* next, bool open_new) {
  static const std::vector<int> kNone;
  const std::vector<int>& now = next ? *next : kNone;
  if (now == open_comments_) return;
  std::vector<int> kept;
  for (int id : open_comments_) {
    if (std::binary_search(now.begin(), now.end(), id)) {
      kept.push_back(id);
      continue;
    }
    w.Open("w:commentRangeEnd").Attr("w:id", id);
    w.Close("w:commentRangeEnd");
    // The reference that ties the comment to the text stands in a run of its own right after the
    // range's end.
    w.Open("w:r");
    w.Open("w:commentReference").Attr("w:id", id);
    w.Close("w:commentReference");
    w.Close("w:r");
  }
  if (open_new) {
    for (int id : now) {
      if (std::binary_search(kept.begin(), kept.end(), id)) continue;
      w.Open("w:commentRangeStart").Attr("w:id", id);
      w.Close("w:commentRangeStart");
      state_.comments.insert(id);
      kept.insert(std::lower_bound(kept.begin(), kept.end(), id), id);
    }
  }
  open_comments_ = std::move(kept);
}

// One relationship serves all links to the same target in this writer.
std::string StoryWriter::HyperlinkRel(const std::string& target) {
  auto it = hyperlinks_.find(target);
  if (it != hyperlinks_.end()) return it->second;
  std::string id = rels_.Add("hyperlink", target, true);
  hyperlinks_.emplace(target, id);
  return id;
}

// A move takes two ids: if the next is 7, the range start gets 7 and w:moveTo gets 8. `range`
// returns the 7 for CloseRevision, which must repeat it on the range end; for a plain insertion or
// deletion it is left alone.
void StoryWriter::OpenRevision(XmlWriter& w, const RevisionMark& m, bool deletion, int& range) {
  if (m.move) {
    range = state_.ids.Next();
    w.Open(deletion ? "w:moveFromRangeStart" : "w:moveToRangeStart");
    w.Attr("w:id", range).Attr("w:name", m.move_name).Attr("w:author", m.author);
    if (m.date) w.Attr("w:date", FormatDate(*m.date));
    w.Close(deletion ? "w:moveFromRangeStart" : "w:moveToRangeStart");
  }
  const char* tag = m.move ? (deletion ? "w:moveFrom" : "w:moveTo") : (deletion ? "w:del" : "w:ins");
  w.Open(tag);
  WriteMarkAttrs(w, m, state_.ids.Next());
}

// Needs the mark, the `deletion` flag and the range id of the matching OpenRevision, as the tag
// names are worked out from them again.
void StoryWriter::CloseRevision(XmlWriter& w, const RevisionMark& m, bool deletion, int range) {
  w.Close(m.move ? (deletion ? "w:moveFrom" : "w:moveTo") : (deletion ? "w:del" : "w:ins"));
  if (!m.move) return;
  const char* end = deletion ? "w:moveFromRangeEnd" : "w:moveToRangeEnd";
  w.Open(end);
  w.Attr("w:id", range);
  w.Close(end);
}

void StoryWriter::OpenHyperlink(XmlWriter& w, const std::string& link) {
  w.Open("w:hyperlink");
  // "#Intro" becomes w:anchor="Intro", a bookmark in this document, and needs no relationship.
  if (!link.empty() && link[0] == '#')
    w.Attr("w:anchor", link.substr(1));
  else
    w.Attr("r:id", HyperlinkRel(link));
  w.Attr("w:history", "1");
}

// Writes the text [start, end) with the nesting hyperlink, insertion, deletion, run. Each closer
// first closes what lies inside it and clears its pointer, so after an outer element changes, the
// comparisons further down find the inner ones missing and open them again.
void StoryWriter::Runs(XmlWriter& w, Pos start, Pos end) {
  const std::string* link = nullptr;
  const RevisionMark* ins = nullptr;
  const RevisionMark* del = nullptr;
  const Attributes* run = nullptr;  // attributes of the open w:r

  // The held text belongs to the open run, so it is written before the run closes.
  auto close_run = [&] {
    FlushText(w);
    if (run) w.Close("w:r");
    run = nullptr;
  };
  int del_range = 0, ins_range = 0;
  auto close_del = [&] {
    close_run();
    if (del) CloseRevision(w, *del, true, del_range);
    del = nullptr;
  };
  auto close_ins = [&] {
    close_del();
    if (ins) CloseRevision(w, *ins, false, ins_range);
    ins = nullptr;
  };
  auto close_link = [&] {
    close_ins();
    if (link) w.Close("w:hyperlink");
    link = nullptr;
  };

  cursor_->ForEachRun(start, end, [&](Pos pos, std::u16string_view text, const Attributes& a) {
    // A run may come in several pieces. Those with the same attributes go on in the open w:r, and
    // their text can join in one w:t.
    if (run && run->SameAs(a)) {
      RunContent(w, text, pos, a.deletion != nullptr);
      return;
    }
    NoteStyles(a);
    // Comment marks stand outside hyperlinks and revisions here, so everything is closed first; a
    // hyperlink that goes on past the mark is opened again below.
    if (a.comments ? *a.comments != open_comments_ : !open_comments_.empty()) {
      close_link();
      CommentMarks(w, a.comments.get(), true);
    }
    const std::string* a_link = a.hyperlink.get();
    if (!SameLink(link, a_link)) {
      close_link();
      if (a_link) OpenHyperlink(w, *a_link);
      link = a_link;
    }
    if (!SameMark(ins, a.insertion.get())) {
      close_ins();
      if (a.insertion) {
        ins = a.insertion.get();
        OpenRevision(w, *ins, false, ins_range);
      }
    }
    if (!SameMark(del, a.deletion.get())) {
      close_del();
      if (a.deletion) {
        del = a.deletion.get();
        OpenRevision(w, *del, true, del_range);
      }
    }
    close_run();
    w.Open("w:r");
    static const CharProps kNoChar;
    WriteRunProps(w, a.props ? *a.props : kNoChar, a.change.get(), state_.ids);
    run = &a;
    RunContent(w, text, pos, a.deletion != nullptr);
  });
  close_link();
}

// The first piece is held as a view, without a copy, so its text must stay in place until
// FlushText. A second piece makes both be copied into `pending_text_`. `piece` must not be empty,
// as its first unit is read.
void StoryWriter::HoldText(std::u16string_view piece, bool deleted, bool doubled) {
  pending_deleted_ = deleted;
  if (pending_.empty()) {
    pending_ = piece;
    pending_doubled_ = doubled;
    return;
  }
  // Two spaces may meet where the pieces join.
  pending_doubled_ = pending_doubled_ || doubled || (pending_.back() == u' ' && piece.front() == u' ');
  if (pending_text_.empty()) pending_text_.assign(pending_);
  pending_text_.append(piece);
  // Taken anew after the append, which may have moved the string's buffer.
  pending_ = pending_text_;
}

void StoryWriter::FlushText(XmlWriter& w) {
  if (pending_.empty()) return;
  // Written before the clearing, since `pending_` may look into `pending_text_`. An empty
  // `pending_text_` then tells HoldText that the next piece is a fresh one.
  TextElement(w, pending_, pending_deleted_, pending_doubled_);
  pending_ = {};
  pending_text_.clear();
}

// `doubled`: the text holds two spaces in a row.
void StoryWriter::TextElement(XmlWriter& w, std::u16string_view text, bool deleted, bool doubled) {
  const std::string_view tag = deleted ? "w:delText" : "w:t";
  w.Open(tag);
  // Without the attribute a reader may drop spaces at the ends or fold those in a row. `text` must
  // not be empty.
  if (text.front() == u' ' || text.back() == u' ' || doubled) w.Attr("xml:space", "preserve");
  w.Text(text);
  w.Close(tag);
}

// Splits a piece into text and control characters; `start` is the story position of its first
// unit. For "ab", a tab and "cd", "ab" is written at once, then the w:tab, and "cd" is held
// because the next piece may carry it on.
void StoryWriter::RunContent(XmlWriter& w, std::u16string_view text, Pos start, bool deleted) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    bool doubled = false;
    std::size_t j = TextEnd(text, i, doubled);
    if (j > i) {
      std::u16string_view piece = text.substr(i, j - i);
      if (j == n) {  // the run may go on in the next piece
        HoldText(piece, deleted, doubled);
        break;
      }
      if (pending_.empty()) {
        TextElement(w, piece, deleted, doubled);
      } else {
        // Text held from the piece before is joined with this one, and both go out as one element.
        HoldText(piece, deleted, doubled);
        FlushText(w);
      }
      i = j;
      continue;
    }
    // Held text stands before this character, so it has to go out first.
    FlushText(w);
    char16_t c = text[i];
    switch (c) {
      case kTab: w.Empty("w:tab"); break;
      case kLineBreak: w.Empty("w:br"); break;
      case kPageBreak: w.Open("w:br").Attr("w:type", "page").Close("w:br"); break;
      case kColumnBreak: w.Open("w:br").Attr("w:type", "column").Close("w:br"); break;
      case kNonBreakingHyphen: w.Empty("w:noBreakHyphen"); break;
      case kSoftHyphen: w.Empty("w:softHyphen"); break;
      case kObjectChar: {
        const Attributes& a = *story_->AttrsAt(start + static_cast<Pos>(i));
        if (a.object) Object(w, *a.object);
        break;
      }
      case kNoteReference: {
        const Attributes& a = *story_->AttrsAt(start + static_cast<Pos>(i));
        if (a.note) Note(w, *a.note);
        break;
      }
      default: break;  // other control characters have no form in a run
    }
    ++i;
  }
}

void StoryWriter::Note(XmlWriter& w, const NoteRef& note) {
  // Inside a note the character stands for the note's own number; only the main text refers to a
  // note by id.
  if (kind_ != StoryKind::Main) {
    w.Empty(kind_ == StoryKind::Endnote ? "w:endnoteRef" : "w:footnoteRef");
    return;
  }
  std::string_view name = note.endnote ? "w:endnoteReference" : "w:footnoteReference";
  w.Open(name);
  if (note.custom_mark) w.Attr("w:customMarkFollows", "1");
  w.Attr("w:id", note.id);
  w.Close(name);
}

// Resolves an object's references to parts and outside targets once, keeps the resulting XML by
// the object's address and lets EmitObject give every copy its own ids. The parts are thus placed
// once however often the object occurs. Objects must stay at their addresses while the writer is
// in use. XML that is empty or does not parse leaves nothing to write.
void StoryWriter::Object(XmlWriter& w, const ObjectData& object) {
  auto it = objects_.find(&object);
  if (it != objects_.end()) {
    EmitObject(w, it->second);
    return;
  }
  std::string out;
  pugi::xml_document doc;
  if (!object.xml.empty() && doc.load_buffer(object.xml.data(), object.xml.size(), pugi::parse_default | pugi::parse_ws_pcdata)) {
    std::map<std::string, std::string> renamed;  // old relationship id -> new
    std::vector<pugi::xml_node> stack = {doc.document_element()};
    while (!stack.empty()) {
      pugi::xml_node n = stack.back();
      stack.pop_back();
      for (pugi::xml_attribute attr = n.first_attribute(); attr;) {
        pugi::xml_attribute next = attr.next_attribute();
        if (std::strncmp(attr.name(), "r:", 2) == 0) {
          std::string old = attr.value();
          auto done = renamed.find(old);
          std::string id;
          // An old id met again gets the new id already given, so two attributes naming one part
          // share a relationship.
          if (done != renamed.end()) {
            id = done->second;
          } else if (auto p = object.parts.find(old); p != object.parts.end()) {
            // The target is built from the name Place returns, not from the part's own, and is
            // relative to the part being written.
            std::string placed = state_.parts.Place(p->second.name, p->second.content_type, WithoutRelationships(p->second));
            id = rels_.Add(RelKindFor(p->second, n.name()), RelativeTarget(part_, placed));
          } else if (auto x = object.external_targets.find(old); x != object.external_targets.end()) {
            std::string_view kind = std::strcmp(n.name(), "a:hlinkClick") == 0 || std::strcmp(n.name(), "a:hlinkHover") == 0
                                        ? "hyperlink"
                                        : (std::strcmp(n.name(), "o:OLEObject") == 0 ? "oleObject" : "image");
            id = rels_.Add(kind, x->second, true);
          }
          if (!old.empty()) renamed.emplace(old, id);
          if (id.empty())
            n.remove_attribute(attr);  // a reference to nothing would make the part invalid
          else
            attr.set_value(id.c_str());
        }
        attr = next;
      }
      for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element) stack.push_back(c);
    }
    CollectPrefixes(doc.document_element(), state_.prefixes);
    out = NodeXml(doc.document_element());
  }
  objects_.emplace(&object, out);
  EmitObject(w, out);
}

// Word asks to repair a file in which two drawings share a wp:docPr id, as copies of one
// picture would: every drawing written gets an id of its own, and so does every VML shape (with
// the OLE object that names it). Revisions in a text box take their ids among the document's.
void StoryWriter::EmitObject(XmlWriter& w, const std::string& xml) {
  // Most of the cost is parsing, so XML with none of these strings goes out as it is. A match
  // inside some other name merely costs a parse.
  if (xml.find("docPr") == std::string::npos && xml.find("w:id") == std::string::npos &&
      xml.find("<v:") == std::string::npos) {
    w.Raw(xml);
    return;
  }
  pugi::xml_document doc;
  if (!doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata)) {
    w.Raw(xml);
    return;
  }
  // Drawings and shapes draw on one counter. From 0, a first wp:docPr gets 1, a shape after it
  // gets "_x0000_i1026" and leaves the counter at 2, and the next wp:docPr gets 3.
  for (pugi::xpath_node n : doc.select_nodes("//wp:docPr"))
    n.node().attribute("id").set_value(++state_.drawing_ids);
  static const char* const kRevisions[] = {"w:ins", "w:del", "w:moveFrom", "w:moveTo", "w:rPrChange", "w:pPrChange",
                                           "w:sectPrChange", "w:tblPrChange", "w:trPrChange", "w:tcPrChange",
                                           "w:cellIns", "w:cellDel", "w:cellMerge", "w:numberingChange"};
  static const char* const kShapes[] = {"v:shape", "v:rect", "v:roundrect", "v:oval", "v:line", "v:group", "v:image"};
  std::map<std::string, std::string> shape_ids;  // old VML id -> new
  std::vector<pugi::xml_node> ole;
  std::vector<pugi::xml_node> stack = {doc.document_element()};
  while (!stack.empty()) {
    pugi::xml_node n = stack.back();
    stack.pop_back();
    for (const char* k : kRevisions)
      if (std::strcmp(n.name(), k) == 0 && n.attribute("w:id")) n.attribute("w:id").set_value(state_.ids.Next());
    for (const char* k : kShapes) {
      pugi::xml_attribute id = n.attribute("id");
      if (std::strcmp(n.name(), k) != 0 || !id) continue;
      std::string fresh = "_x0000_i" + std::to_string(1025 + state_.drawing_ids++);
      shape_ids[id.value()] = fresh;
      id.set_value(fresh.c_str());
    }
    if (std::strcmp(n.name(), "o:OLEObject") == 0) ole.push_back(n);
    // Children are pushed last to first, so they come off the stack in document order and the
    // revision ids rise with the text.
    for (pugi::xml_node c = n.last_child(); c; c = c.previous_sibling())
      if (c.type() == pugi::node_element) stack.push_back(c);
  }
  // Done after the walk, when the new ids of all shapes are known, wherever the OLE object stands
  // relative to its shape. One that names no renumbered shape keeps its ShapeID.
  for (pugi::xml_node o : ole) {
    auto it = shape_ids.find(o.attribute("ShapeID").value());
    if (it != shape_ids.end()) o.attribute("ShapeID").set_value(it->second.c_str());
  }
  w.Raw(NodeXml(doc.document_element()));
}

}  // namespace engine::ooxml
