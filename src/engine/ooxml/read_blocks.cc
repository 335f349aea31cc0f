// Block-level content of a story: paragraphs and their marks, tables, rows and cells, sections.
#include <memory>

#include "engine/ooxml/read_document_impl.h"
#include "engine/ooxml/read_props.h"

namespace engine::ooxml {

// Parses the section's own properties, then resolves its header and footer references through
// rels_. Each usable target is passed to Keep so that the part is there for writing; a reference
// with no relationship, an external one or an empty target is reported and dropped, and the rest
// of the section still counts.
SectionProps StoryReader::Impl::Section(const pugi::xml_node& sect) {
  SectionProps s = ParseSectionProps(sect);
  for (pugi::xml_node n = sect.first_child(); n; n = n.next_sibling()) {
    bool header = Is(n, "w:headerReference");
    if (!header && !Is(n, "w:footerReference")) continue;
    HeaderFooterRef ref;
    ref.kind = n.attribute("w:type").value();
    // A reference that gives no type serves as the default header or footer.
    if (ref.kind.empty()) ref.kind = "default";
    auto it = rels_->find(n.attribute("r:id").value());
    if (it == rels_->end() || it->second.external || it->second.target.empty()) {
      sink_.Add(part_.name, "header or footer reference to a missing part passed over");
      continue;
    }
    ref.part = it->second.target;
    Keep(ref.part);
    (header ? s.headers : s.footers).push_back(std::move(ref));
  }
  return s;
}

// Returns null when the section has no recorded change. The old properties go through
// ParseSectionProps and not Section, so references inside them are neither resolved here nor kept.
std::shared_ptr<const PropertyChange> StoryReader::Impl::SectionChange(const pugi::xml_node& sect) {
  pugi::xml_node ch = sect.child("w:sectPrChange");
  if (!ch) return nullptr;
  auto pc = std::make_shared<PropertyChange>();
  pc->mark = ParseMark(ch, RevisionKind::Property);
  pc->old_section = std::make_shared<const SectionProps>(ParseSectionProps(ch.child("w:sectPr")));
  return pc;
}

// The paragraph that ends a container's content, looking through content controls and
// custom XML; null when the content ends with a table or has no paragraph.
pugi::xml_node StoryReader::Impl::LastParagraph(const pugi::xml_node& container) {
  // Walks backwards so that the first paragraph met is the last one. Elements not tested for
  // below, such as a trailing bookmark end, are stepped over: for w:p then w:bookmarkEnd the
  // answer is the w:p.
  for (pugi::xml_node n = container.last_child(); n; n = n.previous_sibling()) {
    if (n.type() != pugi::node_element) continue;
    if (Is(n, "w:p")) return n;
    if (Is(n, "w:tbl")) return {};
    if (Is(n, "w:sdt")) {
      pugi::xml_node inner = LastParagraph(n.child("w:sdtContent"));
      if (inner) return inner;
      // No closing paragraph was found in the control. If it directly holds a table, the content
      // counts as ending with that table; an empty control is ignored and the search goes on to
      // the sibling before it.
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

// Block-level content: paragraphs, tables, and the containers that may hold them.
void StoryReader::Impl::Blocks(const pugi::xml_node& container) {
  // Walks the children in document order and recurses into containers, so the marks come out in
  // the order of the text. A null container, such as a control without content, has no children
  // and adds nothing.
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
    } else if (IsRevision(n)) {
      // Calls Blocks again on the element's children with its insertion or deletion in force, so
      // each mark made inside can take it up.
      UnderRevision(n, &Impl::Blocks);
    } else if (Is(n, "mc:AlternateContent")) {
      Blocks(Choose(n));
    } else if (Is(n, "w:altChunk")) {
      sink_.Add(part_.name, "imported content (w:altChunk) passed over");
    } else if (Is(n, "w:r") || Is(n, "w:hyperlink") || Is(n, "w:fldSimple") || Is(n, "w:smartTag")) {
      // Run content where a paragraph belongs: read it into a paragraph of its own.
      sink_.Add(part_.name, std::string("inline ") + n.name() + " outside a paragraph read as a paragraph");
      // The text goes first and the mark after it, because a paragraph mark ends the paragraph
      // that stands before it.
      InlineElement(n);
      EmitMark(MarkKind::Paragraph, empty_para_, empty_char_, Ins(), Del(), nullptr, nullptr);
    } else if (!RangeMark(n) && !PassedOverSilently(n.name())) {
      Unknown(n);
    }
  }
}

// Gathers everything the paragraph's mark will carry, then reads the content, then emits the mark.
// The last paragraph of a cell ends with a cell mark in place of a paragraph mark, and the last
// one of the body also takes the body's section.
void StoryReader::Impl::Paragraph(const pugi::xml_node& p) {
  pugi::xml_node ppr = p.child("w:pPr");
  auto para = ParaPropsOf(ppr);
  pugi::xml_node mark_rpr = ppr.child("w:rPr");
  auto rpr = CharPropsOf(mark_rpr);

  // The mark starts with what Ins() and Del() return, and a revision in its own run properties
  // replaces that. A moved mark counts as inserted at its destination and as deleted at its
  // source.
  std::shared_ptr<const RevisionMark> ins = Ins(), del = Del();
  if (pugi::xml_node i = mark_rpr.child("w:ins")) ins = Mark(i, RevisionKind::Insertion);
  else if (pugi::xml_node m = mark_rpr.child("w:moveTo")) ins = Mark(m, RevisionKind::Insertion);
  if (pugi::xml_node d = mark_rpr.child("w:del")) del = Mark(d, RevisionKind::Deletion);
  else if (pugi::xml_node m = mark_rpr.child("w:moveFrom")) del = Mark(m, RevisionKind::Deletion);

  // Changes of the mark's own properties: one PropertyChange holding each kind that changed.
  std::shared_ptr<PropertyChange> change;
  // The first change found supplies the mark; later ones only add their old values. If w:pPrChange
  // and w:rPrChange name different authors, the one of w:pPrChange is kept, so the order of the
  // tests below matters.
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
    change->old_char = CharPropsOf(c.child("w:rPr"));
  }
  pugi::xml_node num = ppr.child("w:numPr");
  // An inserted number and a changed one are treated alike: only the fact that the numbering
  // changed is kept, not its old value.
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

  // A null final_paragraph_ or cell_last_ matches no paragraph, in which case EndBody, ReadStoryOf
  // or Cell adds the closing mark itself.
  bool is_final = p == final_paragraph_ && depth_ == 0;
  bool is_cell_end = p == cell_last_ && depth_ > 0;
  if (is_final) {
    // Tells EndBody and ReadStoryOf that the story already ends with a paragraph, so they add
    // none.
    final_done_ = true;
    if (final_section_ && !para->section) {
      // The properties may be the shared empty ones or come from the cache in ParaPropsOf. Setting
      // the section on them directly would give it to other paragraphs too, hence the copy.
      auto copy = std::make_shared<ParaProps>(*para);
      copy->section = final_section_;
      para = copy;
      if (final_section_change_) {
        ensure_mark(final_section_change_->mark);
        change->old_section = final_section_change_->old_section;
      }
    }
  }

  // A change to the cell's properties travels on the mark that ends the cell, next to any change
  // of the paragraph itself.
  if (is_cell_end && cell_change_) {
    ensure_mark(cell_change_->mark);
    change->old_cell = cell_change_->old_cell;
  }

  Inline(p);
  EmitMark(is_cell_end ? MarkKind::Cell : MarkKind::Paragraph, para, rpr, ins, del,
           is_cell_end ? cell_props_ : nullptr, change);
  // Cell reads this after Blocks to learn whether it must still end the cell.
  if (is_cell_end) cell_done_ = true;
}

void StoryReader::Impl::Table(const pugi::xml_node& tbl) {
  // Bounds the recursion from Table through Rows, Row, Cells, Cell and Blocks back to Table. The
  // outermost table arrives with depth_ 0 and the 64th with 63; a 65th is reported and left out
  // with all its content.
  if (depth_ >= 64) {
    sink_.Add(part_.name, "table nested deeper than 64 levels passed over");
    return;
  }
  pugi::xml_node tblpr = tbl.child("w:tblPr");
  TableProps tp = ParseTableProps(tblpr);
  // A width that can't be read becomes 0 and is not skipped, so the grid keeps its number of
  // columns.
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
  // The old grid is recorded apart from the other old properties, and both must end up in one
  // change. With an earlier w:tblPrChange its mark and old properties are kept; otherwise the old
  // table is today's with only the grid replaced: 2000 and 3000 now, 2500 and 2500 before, all
  // else equal.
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
  // Marks made inside take their table depth from depth_, so those of an outermost table have 1.
  // It also keeps Paragraph from treating a paragraph in a table as the story's last.
  ++depth_;
  Rows(tbl, table, table_change);
  --depth_;
}

// Looks through content controls and custom XML to find rows at any depth of wrapping. The table's
// properties and change are handed to each row, as a table has no mark of its own.
void StoryReader::Impl::Rows(const pugi::xml_node& container, const std::shared_ptr<const TableProps>& table,
          const std::shared_ptr<const PropertyChange>& table_change) {
  for (pugi::xml_node n = container.first_child(); n; n = n.next_sibling()) {
    if (n.type() != pugi::node_element) continue;
    if (Is(n, "w:tr")) Row(n, table, table_change);
    else if (Is(n, "w:sdt")) Rows(n.child("w:sdtContent"), table, table_change);
    else if (Is(n, "w:customXml")) Rows(n, table, table_change);
    else if (!RangeMark(n) && !PassedOverSilently(n.name())) Unknown(n);
  }
}

// Emits the cells and then the row mark, which carries the row's properties, those of its table
// and any change to either.
void StoryReader::Impl::Row(const pugi::xml_node& tr, const std::shared_ptr<const TableProps>& table,
         std::shared_ptr<const PropertyChange> table_change) {
  pugi::xml_node trpr = tr.child("w:trPr");
  RowProps rp = ParseRowProps(trpr);
  rp.table = table;
  auto row = std::make_shared<const RowProps>(std::move(rp));
  // A table nested in a cell comes through here again and sets the same members, so they are saved
  // and put back at the end. An outer row's revision stays in force for a nested row that has
  // none, while the cell revisions start out empty.
  auto saved_ins = row_ins_, saved_del = row_del_, saved_cell_ins = cell_ins_, saved_cell_del = cell_del_;
  if (pugi::xml_node i = trpr.child("w:ins")) row_ins_ = Mark(i, RevisionKind::Insertion);
  if (pugi::xml_node d = trpr.child("w:del")) row_del_ = Mark(d, RevisionKind::Deletion);
  cell_ins_ = cell_del_ = nullptr;
  std::shared_ptr<const PropertyChange> change = table_change;
  if (pugi::xml_node c = trpr.child("w:trPrChange")) {
    auto pc = std::make_shared<PropertyChange>();
    pc->mark = ParseMark(c, RevisionKind::Property);
    pc->old_row = std::make_shared<const RowProps>(ParseRowProps(c.child("w:trPr")));
    // The row mark holds a single change, so the table's old properties are added to the row's own
    // change; the author and date are then the row's.
    if (table_change) pc->old_table = table_change->old_table;
    change = pc;
  }
  // Rows of nested tables count their own cells; without the saved value they would upset this
  // row's count.
  int saved_cells = cells_;
  cells_ = 0;
  Cells(tr);
  // A row holds at least one cell, as everything that walks rows expects.
  if (cells_ == 0) EmitMark(MarkKind::Cell, empty_para_, empty_char_, Ins(), Del(), std::make_shared<const CellProps>(), nullptr);
  cells_ = saved_cells;
  // Comes before the members are restored, as it needs this row's revision. Where the row has
  // none, the one around the table applies.
  EmitMark(MarkKind::Row, empty_para_, empty_char_, row_ins_ ? row_ins_ : ins_, row_del_ ? row_del_ : del_, nullptr,
           change, row);
  row_ins_ = saved_ins;
  row_del_ = saved_del;
  cell_ins_ = saved_cell_ins;
  cell_del_ = saved_cell_del;
}

// Cells inside content controls or custom XML belong to the same row, and Cell counts them in
// cells_ as it does direct ones.
void StoryReader::Impl::Cells(const pugi::xml_node& container) {
  for (pugi::xml_node n = container.first_child(); n; n = n.next_sibling()) {
    if (n.type() != pugi::node_element) continue;
    if (Is(n, "w:tc")) Cell(n);
    else if (Is(n, "w:sdt")) Cells(n.child("w:sdtContent"));
    else if (Is(n, "w:customXml")) Cells(n);
    else if (!RangeMark(n) && !PassedOverSilently(n.name())) Unknown(n);
  }
}

// Sets the state Paragraph reads while Blocks walks the content: the cell's properties, its last
// paragraph and its change. All of it is saved first and put back last, because a nested table's
// cells overwrite it.
void StoryReader::Impl::Cell(const pugi::xml_node& tc) {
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
  // Must be known before Blocks runs, since Paragraph compares each node with it to choose the
  // kind of mark.
  cell_last_ = LastParagraph(tc);
  cell_done_ = false;
  Blocks(tc);
  // No paragraph closed the cell, as when it is empty or ends with a table. An empty cell mark
  // then carries the cell's properties and change.
  if (!cell_done_)
    EmitMark(MarkKind::Cell, empty_para_, empty_char_, Ins(), Del(), cell_props_, cell_change_);
  cell_props_ = saved_props;
  cell_last_ = saved_last;
  cell_done_ = saved_done;
  cell_ins_ = saved_ins;
  cell_del_ = saved_del;
  cell_change_ = saved_change;
}

}  // namespace engine::ooxml
