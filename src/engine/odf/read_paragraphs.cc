// Block-level content of a story: paragraphs and headings, lists, sections and indexes.
#include "engine/odf/read_text_impl.h"

#include <algorithm>

#include "engine/odf/read_xml.h"

namespace engine::odf {

bool Silent(const pugi::xml_node& n) {
  static const char* const kNames[] = {
      "text:bookmark", "text:bookmark-start", "text:bookmark-end", "text:reference-mark", "text:reference-mark-start",
      "text:reference-mark-end", "office:annotation", "office:annotation-end", "text:soft-page-break",
      "text:alphabetical-index-mark", "text:alphabetical-index-mark-start", "text:alphabetical-index-mark-end",
      "text:toc-mark", "text:toc-mark-start", "text:toc-mark-end", "text:user-index-mark",
      "text:user-index-mark-start", "text:user-index-mark-end", "text:bibliography-mark", "text:tracked-changes",
      "text:sequence-decls", "text:variable-decls", "text:user-field-decls", "text:dde-connection-decls",
      "office:forms", "text:index-title-template", "text:table-of-content-source", "text:illustration-index-source",
      "text:alphabetical-index-source", "text:user-index-source", "text:object-index-source",
      "text:table-index-source", "text:bibliography-source", "text:list-header-marker", "table:table-columns",
      "table:table-column", "table:table-column-group", "text:note-citation", "office:event-listeners",
      "svg:title", "svg:desc", "text:variable-set", "text:user-field-decl"};
  for (const char* k : kNames)
    if (Is(n, k)) return true;
  return false;
}

void TextReader::Blocks(const pugi::xml_node& container) {
  for (pugi::xml_node n = container.first_child(); n; n = n.next_sibling()) {
    if (n.type() != pugi::node_element) continue;
    Block(n);
  }
}

void TextReader::Block(const pugi::xml_node& n) {
  if (Is(n, "text:p") || Is(n, "text:h")) {
    Paragraph(n, nullptr);
  } else if (Is(n, "text:list")) {
    List(n, 1, n.attribute("text:style-name").value());
  } else if (Is(n, "text:numbered-paragraph")) {
    const int level = std::max(1, n.attribute("text:level").as_int(1));
    const int num = ctx_.styles.ListNum(scope_, n.attribute("text:style-name").value());
    NumberingRef ref{num, std::min(level, 9) - 1};
    for (pugi::xml_node p = n.first_child(); p; p = p.next_sibling())
      if (Is(p, "text:p") || Is(p, "text:h")) Paragraph(p, num ? &ref : nullptr);
  } else if (Is(n, "table:table")) {
    Table(n);
  } else if (Is(n, "text:section") || Is(n, "text:index-body")) {
    Blocks(n);
  } else if (Prefixed(n, "text:") && n.child("text:index-body")) {
    Blocks(n.child("text:index-body"));  // tables of contents and other indexes: their text as shown
  } else if (IsChangeMark(n)) {
    ChangeMark(n, true);
  } else if (Prefixed(n, "draw:")) {
    // A frame anchored to the page: kept as an object in a paragraph of its own.
    ctx_.sink.Add(part_, std::string("page-anchored ") + n.name() + " read into a paragraph of its own");
    at_start_ = true;
    Drawing(n, empty_char_);
    EmitMark(MarkKind::Paragraph, empty_para_, empty_char_);
  } else if (!Silent(n)) {
    Unknown(n);
  }
}

void TextReader::List(const pugi::xml_node& list, int level, std::string style) {
  if (const char* own = Attr(list, "text:style-name"); own && *own) style = own;
  for (pugi::xml_node item = list.first_child(); item; item = item.next_sibling()) {
    const bool header = Is(item, "text:list-header");
    if (!Is(item, "text:list-item") && !header) {
      if (item.type() == pugi::node_element && !Silent(item)) Block(item);
      continue;
    }
    for (pugi::xml_node n = item.first_child(); n; n = n.next_sibling()) {
      if (Is(n, "text:list")) {
        List(n, level + 1, style);
      } else if (Is(n, "text:p") || Is(n, "text:h")) {
        std::string s = style;
        if (s.empty()) s = ctx_.styles.Paragraph(scope_, n.attribute("text:style-name").value()).list_style;
        const int num = header ? 0 : ctx_.styles.ListNum(scope_, s);
        NumberingRef ref{num, std::min(level, 9) - 1};
        Paragraph(n, num ? &ref : nullptr);
      } else if (n.type() == pugi::node_element) {
        Block(n);
      }
    }
  }
}

std::shared_ptr<const ParaProps> TextReader::ParaOf(const pugi::xml_node& p, const ParaStyleUse& use, const NumberingRef* num) {
  const bool heading = Is(p, "text:h");
  if (!heading && !num) return use.para;
  auto para = std::make_shared<ParaProps>(*use.para);
  if (num) para->numbering = *num;
  if (heading) {
    const int level = p.attribute("text:outline-level").as_int(1);
    para->outline_level = std::clamp(level, 1, 9) - 1;
  }
  return para;
}

void TextReader::Paragraph(const pugi::xml_node& p, const NumberingRef* num) {
  const ParaStyleUse& use = ctx_.styles.Paragraph(scope_, p.attribute("text:style-name").value());
  if (main_ && depth_ == 0 && !use.master_page.empty() && marks_ > 0 && use.master_page != master_) {
    // A new page style starts here: the paragraph before ends the section of the old one.
    if (held_ && held_->mark.kind == MarkKind::Paragraph && held_->mark.table_depth == 0) {
      auto para = std::make_shared<ParaProps>(*held_->mark.para);
      para->section = ctx_.styles.Section(master_);
      held_->mark.para = std::move(para);
    }
    master_ = use.master_page;
  }
  auto para = ParaOf(p, use, num);
  at_start_ = true;
  if (note_self_ && !note_ref_done_) {
    note_ref_done_ = true;
    const char16_t c = kNoteReference;
    Emit(std::u16string_view(&c, 1), MakeAttrs(use.text, nullptr, nullptr, note_self_));
  }
  Inline(p, use.text);
  EmitMark(MarkKind::Paragraph, std::move(para), use.text);
}

}  // namespace engine::odf
