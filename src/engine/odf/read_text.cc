#include "engine/odf/read_text.h"

#include <algorithm>
#include <cstring>

#include "engine/model/text.h"
#include "engine/odf/read_xml.h"
#include "engine/ooxml/read_props.h"

namespace engine::odf {

using namespace engine::model;

namespace {

bool Is(const pugi::xml_node& n, const char* name) { return std::strcmp(n.name(), name) == 0; }
bool Prefixed(const pugi::xml_node& n, const char* prefix) {
  return std::strncmp(n.name(), prefix, std::strlen(prefix)) == 0;
}

std::string ContentTypeOf(const std::string& name) {
  std::string ext = name.substr(name.find_last_of('.') + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "png") return "image/png";
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  if (ext == "gif") return "image/gif";
  if (ext == "svg") return "image/svg+xml";
  if (ext == "bmp") return "image/bmp";
  if (ext == "tif" || ext == "tiff") return "image/tiff";
  if (ext == "wmf") return "image/x-wmf";
  if (ext == "emf") return "image/x-emf";
  return "application/octet-stream";
}

// Elements that hold no text of the document's own: passed over without a word.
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

class TextReader {
 public:
  TextReader(TextContext& ctx, std::string part, Scope scope, bool main)
      : ctx_(ctx), part_(std::move(part)), scope_(scope), main_(main), empty_char_(std::make_shared<const CharProps>()),
        empty_para_(std::make_shared<const ParaProps>()) {}

  Story Body(const pugi::xml_node& container) {
    master_ = ctx_.styles.DefaultMasterPage();
    if (pugi::xml_node first = FirstParagraph(container)) {
      const ParaStyleUse& use = ctx_.styles.Paragraph(scope_, first.attribute("text:style-name").value());
      if (!use.master_page.empty()) master_ = use.master_page;
    }
    Blocks(container);
    return Finish(ctx_.styles.Section(master_));
  }

  Story Note(const pugi::xml_node& body, const NoteRef& self) {
    note_self_ = std::make_shared<const NoteRef>(self);
    Blocks(body);
    return Finish(nullptr);
  }

  Story Plain(const pugi::xml_node& container) {
    Blocks(container);
    return Finish(nullptr);
  }

 private:
  struct Held {
    char16_t c = kParagraphMark;
    MarkProps mark;
    std::shared_ptr<const CharProps> props;
    std::shared_ptr<const RevisionMark> ins, del;
    std::shared_ptr<const PropertyChange> change;
  };

  // The first paragraph of the body at block level (through sections and lists), for its page style.
  static pugi::xml_node FirstParagraph(const pugi::xml_node& container) {
    for (pugi::xml_node n = container.first_child(); n; n = n.next_sibling()) {
      if (Is(n, "text:p") || Is(n, "text:h")) return n;
      if (Is(n, "table:table")) return {};
      if (Is(n, "text:section") || Is(n, "text:list") || Is(n, "text:list-item"))
        if (pugi::xml_node p = FirstParagraph(n)) return p;
    }
    return {};
  }

  Story Finish(std::shared_ptr<const SectionProps> section) {
    if (!held_ || held_->mark.kind != MarkKind::Paragraph || held_->mark.table_depth != 0) {
      ReleaseHeld();
      Held h;
      h.props = empty_char_;
      h.mark.para = empty_para_;
      held_ = h;
    }
    if (section) {
      auto para = std::make_shared<ParaProps>(*held_->mark.para);
      para->section = std::move(section);
      held_->mark.para = std::move(para);
    }
    ReleaseHeld();
    Flush();
    return std::move(story_);
  }

  // ---- output ---------------------------------------------------------------------------

  void Flush() {
    if (pending_.empty()) return;
    // Each run costs the model its formatting besides its characters: counted as 16 of them.
    ctx_.model.Count(pending_.size() + 16);
    story_.Append(pending_, pending_attrs_);
    pending_.clear();
  }

  void Emit(std::u16string_view text, const AttrPtr& attrs) {
    if (text.empty()) return;
    ReleaseHeld();
    if (attrs != pending_attrs_) {
      Flush();
      pending_attrs_ = attrs;
    }
    pending_.append(text);
    emitted_ += static_cast<long>(text.size());
    if (pending_.size() >= 4096) Flush();
  }

  AttrPtr MakeAttrs(std::shared_ptr<const CharProps> props, std::shared_ptr<const MarkProps> mark = nullptr,
                    std::shared_ptr<const ObjectData> object = nullptr, std::shared_ptr<const NoteRef> note = nullptr) {
    if (!props) props = empty_char_;
    auto ins = Ins(), del = del_;
    auto change = del || ins ? nullptr : Change();
    auto key = std::make_tuple(props.get(), ins.get(), del.get(), change.get(), hyperlink_.get());
    const bool plain = !mark && !object && !note;
    if (plain) {
      auto it = cache_.find(key);
      if (it != cache_.end()) return it->second;
    }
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
    if (plain) {
      if (cache_.size() > 4096) cache_.clear();
      cache_.emplace(key, out);
    }
    return out;
  }

  void ReleaseHeld() {
    if (!held_) return;
    Held h = std::move(*held_);
    held_.reset();
    auto a = std::make_shared<Attributes>();
    a->props = h.props ? h.props : empty_char_;
    a->insertion = h.ins;
    a->deletion = h.del;
    a->change = h.change;
    a->mark = std::make_shared<const MarkProps>(std::move(h.mark));
    Flush();
    pending_attrs_ = a;
    pending_.push_back(h.c);
    Flush();
    pending_attrs_ = nullptr;
  }

  // A paragraph, cell or row mark. It is held back until something follows, so that a cell's
  // last paragraph mark can become the cell's mark and a page style can end at the mark before it.
  void EmitMark(MarkKind kind, std::shared_ptr<const ParaProps> para, std::shared_ptr<const CharProps> props,
                std::shared_ptr<const CellProps> cell = nullptr, std::shared_ptr<const RowProps> row = nullptr) {
    ReleaseHeld();
    Held h;
    h.c = kind == MarkKind::Paragraph ? kParagraphMark : kCellOrRowMark;
    h.mark.kind = kind;
    h.mark.table_depth = depth_;
    h.mark.para = para ? std::move(para) : empty_para_;
    h.mark.cell = std::move(cell);
    h.mark.row = std::move(row);
    h.props = props ? std::move(props) : empty_char_;
    h.ins = Ins();
    h.del = del_;
    h.change = h.ins || h.del ? nullptr : Change();
    if (!h.change && !h.ins && !h.del && mark_change_ && mark_change_at_ == emitted_) h.change = mark_change_;
    mark_change_ = nullptr;
    held_ = std::move(h);
    ++marks_;
  }

  std::shared_ptr<const RevisionMark> Ins() const {
    if (stacked_ins_) return stacked_ins_;
    return open_ins_.empty() ? nullptr : open_ins_.back().second;
  }
  std::shared_ptr<const PropertyChange> Change() const {
    return open_changes_.empty() ? nullptr : open_changes_.back().second;
  }

  void Unknown(const pugi::xml_node& n) { ctx_.sink.Add(part_, std::string("unknown element ") + n.name() + " passed over"); }

  // ---- blocks ---------------------------------------------------------------------------

  void Blocks(const pugi::xml_node& container) {
    for (pugi::xml_node n = container.first_child(); n; n = n.next_sibling()) {
      if (n.type() != pugi::node_element) continue;
      Block(n);
    }
  }

  void Block(const pugi::xml_node& n) {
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
    } else if (Is(n, "text:change") || Is(n, "text:change-start") || Is(n, "text:change-end")) {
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

  void List(const pugi::xml_node& list, int level, std::string style) {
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

  std::shared_ptr<const ParaProps> ParaOf(const pugi::xml_node& p, const ParaStyleUse& use, const NumberingRef* num) {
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

  void Paragraph(const pugi::xml_node& p, const NumberingRef* num) {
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

  void Table(const pugi::xml_node& t) {
    if (depth_ >= 64) {
      ctx_.sink.Add(part_, "table nested deeper than 64 levels passed over");
      return;
    }
    TableProps tp;
    const std::string style = t.attribute("table:style-name").value();
    if (auto w = ctx_.styles.TableWidth(scope_, style)) {
      tp.width = *w;
      tp.width_type = "dxa";
    }
    tp.jc = ctx_.styles.TableAlign(scope_, style);
    Columns(t, tp.grid);
    auto table = std::make_shared<const TableProps>(std::move(tp));
    ++depth_;
    std::vector<int> vspan_until(table->grid.size() + 64, -1), vspan_cols(table->grid.size() + 64, 0);
    int row_index = 0;
    Rows(t, table, false, row_index, vspan_until, vspan_cols);
    --depth_;
  }

  void Columns(const pugi::xml_node& container, std::vector<Twips>& grid) {
    for (pugi::xml_node c = container.first_child(); c; c = c.next_sibling()) {
      if (Is(c, "table:table-column")) {
        const int repeat = std::clamp(c.attribute("table:number-columns-repeated").as_int(1), 1, 64);
        const Twips w = ctx_.styles.ColumnWidth(scope_, c.attribute("table:style-name").value()).value_or(0);
        for (int k = 0; k < repeat && grid.size() < 64; ++k) grid.push_back(w);
      } else if (Is(c, "table:table-columns") || Is(c, "table:table-header-columns") || Is(c, "table:table-column-group")) {
        Columns(c, grid);
      }
    }
  }

  void Rows(const pugi::xml_node& container, const std::shared_ptr<const TableProps>& table, bool header, int& row_index,
            std::vector<int>& vspan_until, std::vector<int>& vspan_cols) {
    for (pugi::xml_node r = container.first_child(); r; r = r.next_sibling()) {
      if (Is(r, "table:table-row")) {
        const int repeat = std::clamp(r.attribute("table:number-rows-repeated").as_int(1), 1, 1000);
        for (int k = 0; k < repeat; ++k) Row(r, table, header, row_index++, vspan_until, vspan_cols);
      } else if (Is(r, "table:table-header-rows")) {
        Rows(r, table, true, row_index, vspan_until, vspan_cols);
      } else if (Is(r, "table:table-rows") || Is(r, "table:table-row-group")) {
        Rows(r, table, header, row_index, vspan_until, vspan_cols);
      } else if (Is(r, "text:soft-page-break") || Is(r, "table:table-columns") || Is(r, "table:table-column") ||
                 Is(r, "table:table-header-columns") || Is(r, "table:table-column-group") || r.type() != pugi::node_element ||
                 Silent(r)) {
      } else if (Is(r, "text:change") || Is(r, "text:change-start") || Is(r, "text:change-end")) {
        ChangeMark(r, true);
      } else {
        Unknown(r);
      }
    }
  }

  Twips GridWidth(const TableProps& t, std::size_t col, int span) const {
    Twips w = 0;
    for (std::size_t c = col; c < col + static_cast<std::size_t>(span) && c < t.grid.size(); ++c) w += t.grid[c];
    return w;
  }

  void Row(const pugi::xml_node& tr, const std::shared_ptr<const TableProps>& table, bool header, int row_index,
           std::vector<int>& vspan_until, std::vector<int>& vspan_cols) {
    RowProps rp;
    rp.table = table;
    rp.header = header;
    bool exact = false;
    if (auto h = ctx_.styles.RowHeight(scope_, tr.attribute("table:style-name").value(), &exact)) {
      rp.height = *h;
      rp.height_rule = exact ? "exact" : "atLeast";
    }
    auto row = std::make_shared<const RowProps>(std::move(rp));
    std::size_t col = 0;
    int cells = 0;
    auto ensure = [&](std::size_t c) {
      if (c >= vspan_until.size()) {
        vspan_until.resize(c + 1, -1);
        vspan_cols.resize(c + 1, 0);
      }
    };
    for (pugi::xml_node c = tr.first_child(); c; c = c.next_sibling()) {
      if (Is(c, "table:table-cell")) {
        const int span = std::clamp(c.attribute("table:number-columns-spanned").as_int(1), 1, 64);
        const int rows = std::clamp(c.attribute("table:number-rows-spanned").as_int(1), 1, 100000);
        const int repeat = std::clamp(c.attribute("table:number-columns-repeated").as_int(1), 1, 64);
        for (int k = 0; k < repeat; ++k) {
          CellProps cp;
          cp.grid_span = span;
          if (Twips w = GridWidth(*table, col, span); w > 0) {
            cp.width = w;
            cp.width_type = "dxa";
          }
          ensure(col);
          if (rows > 1) {
            cp.v_merge = VMerge::Restart;
            vspan_until[col] = row_index + rows - 1;
            vspan_cols[col] = span;
          } else {
            vspan_until[col] = -1;
          }
          Cell(c, std::make_shared<const CellProps>(std::move(cp)));
          ++cells;
          col += static_cast<std::size_t>(span);
        }
      } else if (Is(c, "table:covered-table-cell")) {
        const int repeat = std::clamp(c.attribute("table:number-columns-repeated").as_int(1), 1, 64);
        for (int k = 0; k < repeat; ++k) {
          ensure(col);
          if (vspan_until[col] >= row_index && vspan_cols[col] > 0) {
            // The continuation of a cell spanning rows: Word's vertically merged cell.
            CellProps cp;
            cp.grid_span = vspan_cols[col];
            cp.v_merge = VMerge::Continue;
            if (Twips w = GridWidth(*table, col, cp.grid_span); w > 0) {
              cp.width = w;
              cp.width_type = "dxa";
            }
            Cell(c, std::make_shared<const CellProps>(std::move(cp)));
            ++cells;
            const int span = vspan_cols[col];
            col += static_cast<std::size_t>(span);
            k += span - 1;
          } else {
            ++col;  // covered by a cell spanning columns of this row
          }
        }
      } else if (Is(c, "text:change") || Is(c, "text:change-start") || Is(c, "text:change-end")) {
        ChangeMark(c, true);
      } else if (c.type() == pugi::node_element && !Silent(c) && !Is(c, "text:soft-page-break")) {
        Unknown(c);
      }
    }
    if (cells == 0) EmitMark(MarkKind::Cell, empty_para_, empty_char_, std::make_shared<const CellProps>());
    EmitMark(MarkKind::Row, empty_para_, empty_char_, nullptr, row);
  }

  void Cell(const pugi::xml_node& tc, std::shared_ptr<const CellProps> cell) {
    const int before = marks_;
    Blocks(tc);
    if (held_ && marks_ > before && held_->mark.kind == MarkKind::Paragraph && held_->mark.table_depth == depth_) {
      held_->c = kCellOrRowMark;
      held_->mark.kind = MarkKind::Cell;
      held_->mark.cell = std::move(cell);
      return;
    }
    EmitMark(MarkKind::Cell, empty_para_, empty_char_, std::move(cell));
  }

  // ---- tracked changes ------------------------------------------------------------------

  void ChangeMark(const pugi::xml_node& n, bool block) {
    const std::string id = n.attribute("text:change-id").value();
    auto it = ctx_.changes.find(id);
    if (it == ctx_.changes.end()) {
      ctx_.sink.Add(part_, std::string(n.name()) + " names no tracked change");
      return;
    }
    const ChangeRegion& region = it->second;
    if (Is(n, "text:change")) {
      if (!region.deletion) return;
      if (del_) return;  // a deletion inside deleted content: its text is there already
      Deleted(region, block);
      return;
    }
    if (region.deletion) return;  // a deletion is marked by text:change only
    const bool start = Is(n, "text:change-start");
    if (region.change) {
      // A format change over nothing just before a paragraph's end is a change of the paragraph
      // (LibreOffice writes paragraph attribute changes so), as is one marked as the paragraph's.
      if (region.paragraph) {
        if (!start) {
          mark_change_ = region.change;
          mark_change_at_ = emitted_;
        }
        return;
      }
      if (start) {
        change_started_at_[id] = emitted_;
      } else if (auto at = change_started_at_.find(id); at != change_started_at_.end() && at->second == emitted_) {
        mark_change_ = region.change;
        mark_change_at_ = emitted_;
      }
      Toggle(open_changes_, id, region.change, start);
    } else {
      Toggle(open_ins_, id, region.mark, start);
    }
  }

  template <typename T>
  static void Toggle(std::vector<std::pair<std::string, T>>& open, const std::string& id, const T& value, bool start) {
    auto it = std::find_if(open.begin(), open.end(), [&](const auto& e) { return e.first == id; });
    if (start) {
      if (it == open.end()) open.emplace_back(id, value);
    } else if (it != open.end()) {
      open.erase(it);
    }
  }

  // The deleted content of a region, at its change mark. Inside a paragraph the first deleted
  // paragraph continues the one around the mark and each further one begins after a deleted
  // paragraph mark; between blocks each deleted paragraph ends with its own mark.
  void Deleted(const ChangeRegion& region, bool block) {
    auto saved_del = del_;
    auto saved_link = hyperlink_;
    const bool saved_start = at_start_;
    auto saved_stacked = stacked_ins_;
    const bool saved_space = last_space_;
    del_ = region.mark;
    stacked_ins_ = region.deleted_insertion;
    hyperlink_ = nullptr;
    bool first = true;
    for (pugi::xml_node n = region.deletion.first_child(); n; n = n.next_sibling()) {
      if (n.type() != pugi::node_element || Is(n, "office:change-info")) continue;
      if (block) {
        Block(n);
        continue;
      }
      if (Is(n, "text:p") || Is(n, "text:h")) {
        const ParaStyleUse& use = ctx_.styles.Paragraph(scope_, n.attribute("text:style-name").value());
        if (!first) {
          // The deleted paragraph mark ends the paragraph the previous deleted paragraph belongs to.
          EmitMark(MarkKind::Paragraph, deleted_para_ ? deleted_para_ : use.para, deleted_text_ ? deleted_text_ : use.text);
        }
        first = false;
        deleted_para_ = ParaOf(n, use, nullptr);
        deleted_text_ = use.text;
        at_start_ = true;
        Inline(n, use.text);
      } else if (Is(n, "text:list")) {
        DeletedParagraphs(n, first);
      } else if (Is(n, "table:table")) {
        ctx_.sink.Add(part_, "deleted table inside a paragraph read as its paragraphs");
        DeletedParagraphs(n, first);
      } else if (!Silent(n)) {
        Unknown(n);
      }
    }
    deleted_para_ = nullptr;
    deleted_text_ = nullptr;
    del_ = saved_del;
    stacked_ins_ = saved_stacked;
    hyperlink_ = saved_link;
    // The deleted text is not part of the paragraph around it: its spaces do not run into the
    // paragraph's own.
    at_start_ = saved_start;
    last_space_ = saved_space;
  }

  // Deleted paragraphs inside lists and tables: each after a deleted mark, but the first when it
  // continues the paragraph around the change.
  void DeletedParagraphs(const pugi::xml_node& n, bool& first) {
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
      if (Is(c, "text:p") || Is(c, "text:h")) {
        const ParaStyleUse& use = ctx_.styles.Paragraph(scope_, c.attribute("text:style-name").value());
        if (!first) EmitMark(MarkKind::Paragraph, deleted_para_ ? deleted_para_ : use.para, deleted_text_ ? deleted_text_ : use.text);
        first = false;
        deleted_para_ = ParaOf(c, use, nullptr);
        deleted_text_ = use.text;
        at_start_ = true;
        Inline(c, use.text);
      } else if (c.type() == pugi::node_element) {
        DeletedParagraphs(c, first);
      }
    }
  }

  // ---- inline content -------------------------------------------------------------------

  // Text as ODF reads it: each run of spaces, tabs and line ends is one space, and none at a
  // paragraph's start.
  void Text(const char* s, const std::shared_ptr<const CharProps>& props) {
    std::u16string out;
    const std::u16string text = Utf8ToUtf16(s);
    out.reserve(text.size());
    for (char16_t c : text) {
      if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
        if (at_start_ || last_space_) continue;
        out.push_back(u' ');
        last_space_ = true;
      } else {
        // The hyphens Word keeps as characters of their own.
        out.push_back(c == 0x00AD ? kSoftHyphen : c == 0x2011 ? kNonBreakingHyphen : c);
        last_space_ = false;
        at_start_ = false;
      }
    }
    if (!out.empty()) Emit(out, MakeAttrs(props));
  }

  void Char(char16_t c, const std::shared_ptr<const CharProps>& props, int count = 1) {
    std::u16string s(static_cast<std::size_t>(std::clamp(count, 1, 10000)), c);
    Emit(s, MakeAttrs(props));
    at_start_ = false;
    last_space_ = false;
  }

  void Inline(const pugi::xml_node& parent, const std::shared_ptr<const CharProps>& props) {
    if (parent == pugi::xml_node()) return;
    if (++inline_depth_ > 200) {
      --inline_depth_;
      return;
    }
    for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling()) {
      const pugi::xml_node_type type = n.type();
      if (type == pugi::node_pcdata || type == pugi::node_cdata) {
        Text(n.value(), props);
        continue;
      }
      if (type != pugi::node_element) continue;
      if (Is(n, "text:span")) {
        Inline(n, ctx_.styles.Span(scope_, n.attribute("text:style-name").value(), props));
      } else if (Is(n, "text:s")) {
        Char(u' ', props, n.attribute("text:c").as_int(1));
      } else if (Is(n, "text:tab")) {
        Char(kTab, props);
      } else if (Is(n, "text:line-break")) {
        Char(kLineBreak, props);
      } else if (Is(n, "text:a")) {
        auto saved = hyperlink_;
        hyperlink_ = std::make_shared<const std::string>(n.attribute("xlink:href").value());
        Inline(n, n.attribute("text:style-name") ? ctx_.styles.Span(scope_, n.attribute("text:style-name").value(), props)
                                                  : props);
        hyperlink_ = saved;
      } else if (Is(n, "text:change") || Is(n, "text:change-start") || Is(n, "text:change-end")) {
        ChangeMark(n, false);
      } else if (Is(n, "text:note")) {
        NoteCall(n, props);
      } else if (Is(n, "text:ruby")) {
        Inline(n.child("text:ruby-base"), props);
      } else if (Prefixed(n, "draw:") || Prefixed(n, "dr3d:")) {
        Drawing(n, props);
      } else if (Silent(n)) {
      } else if (Is(n, "text:p") || Is(n, "text:h") || Is(n, "text:list") || Is(n, "table:table")) {
        ctx_.sink.Add(part_, std::string("block ") + n.name() + " inside a paragraph read inline");
        Inline(n, props);
      } else {
        // Fields and other inline elements: the text they show.
        Inline(n, props);
      }
    }
    --inline_depth_;
  }

  void NoteCall(const pugi::xml_node& n, const std::shared_ptr<const CharProps>& props) {
    auto note = std::make_shared<NoteRef>();
    note->endnote = std::strcmp(n.attribute("text:note-class").value(), "endnote") == 0;
    note->id = ctx_.next_note++;
    note->custom_mark = static_cast<bool>(n.child("text:note-citation").attribute("text:label"));
    TextReader body(ctx_, part_, scope_, false);
    Story s = body.Note(n.child("text:note-body"), *note);
    (note->endnote ? ctx_.doc.endnotes : ctx_.doc.footnotes)[note->id] = std::move(s);
    const char16_t c = kNoteReference;
    Emit(std::u16string_view(&c, 1), MakeAttrs(props, nullptr, nullptr, note));
    at_start_ = false;
    last_space_ = false;
  }

  // A frame with a picture is an inline picture; any other drawing an object without one.
  void Drawing(const pugi::xml_node& n, const std::shared_ptr<const CharProps>& props) {
    pugi::xml_node frame = n;
    if (Is(n, "draw:a")) frame = n.child("draw:frame");
    auto obj = std::make_shared<ObjectData>();
    auto emu = [](const char* len) -> std::int64_t {
      auto tw = LengthTwips(len ? len : "");
      return tw ? std::int64_t{*tw} * 635 : 0;
    };
    obj->width_emu = emu(frame.attribute("svg:width").value());
    obj->height_emu = emu(frame.attribute("svg:height").value());
    pugi::xml_node image = frame.child("draw:image");
    const std::string href = image.attribute("xlink:href").value();
    if (Is(frame, "draw:frame") && !href.empty() && href.find("://") == std::string::npos && href[0] != '/') {
      std::string file = href.starts_with("./") ? href.substr(2) : href;
      if (auto bytes = ctx_.file(file)) {
        const std::string name = file.substr(file.find_last_of('/') + 1);
        const std::string id = "rIdOdf" + std::to_string(ctx_.next_picture);
        const int pic = ctx_.next_picture++;
        obj->picture = id;
        obj->parts[id] = PartData{"/word/media/odf" + std::to_string(pic) + "_" + name, ContentTypeOf(name), std::move(*bytes)};
        obj->xml = "<w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\"><wp:extent cx=\"" +
                   std::to_string(obj->width_emu) + "\" cy=\"" + std::to_string(obj->height_emu) +
                   "\"/><wp:docPr id=\"" + std::to_string(pic) + "\" name=\"Picture " + std::to_string(pic) +
                   "\"/><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
                   "<pic:pic><pic:nvPicPr><pic:cNvPr id=\"" + std::to_string(pic) + "\" name=\"" + "odf" +
                   std::to_string(pic) + "\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"" + id +
                   "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/>"
                   "<a:ext cx=\"" + std::to_string(obj->width_emu) + "\" cy=\"" + std::to_string(obj->height_emu) +
                   "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>"
                   "</a:graphicData></a:graphic></wp:inline></w:drawing>";
      } else {
        ctx_.sink.Add(part_, "picture " + file + " is not in the package");
      }
    }
    const char16_t c = kObjectChar;
    Emit(std::u16string_view(&c, 1), MakeAttrs(props, nullptr, std::move(obj)));
    at_start_ = false;
    last_space_ = false;
  }

  TextContext& ctx_;
  std::string part_;
  Scope scope_;
  bool main_;
  Story story_;
  std::u16string pending_;
  AttrPtr pending_attrs_;
  std::optional<Held> held_;
  int marks_ = 0;
  int depth_ = 0;
  int inline_depth_ = 0;
  bool at_start_ = true, last_space_ = false;
  std::string master_;
  std::shared_ptr<const NoteRef> note_self_;
  bool note_ref_done_ = false;
  std::vector<std::pair<std::string, std::shared_ptr<const RevisionMark>>> open_ins_;
  std::vector<std::pair<std::string, std::shared_ptr<const PropertyChange>>> open_changes_;
  std::shared_ptr<const RevisionMark> del_, stacked_ins_;
  long emitted_ = 0;  // characters emitted so far
  std::map<std::string, long> change_started_at_;
  std::shared_ptr<const PropertyChange> mark_change_;
  long mark_change_at_ = -1;
  std::shared_ptr<const ParaProps> deleted_para_;
  std::shared_ptr<const CharProps> deleted_text_;
  std::shared_ptr<const std::string> hyperlink_;
  std::shared_ptr<const CharProps> empty_char_;
  std::shared_ptr<const ParaProps> empty_para_;
  std::map<std::tuple<const CharProps*, const RevisionMark*, const RevisionMark*, const PropertyChange*, const std::string*>,
           AttrPtr>
      cache_;
};

}  // namespace

void ReadTrackedChanges(const pugi::xml_node& tracked, const std::string& part, TextContext& ctx) {
  std::map<std::tuple<int, std::string, std::string>, std::shared_ptr<const RevisionMark>> marks;
  for (pugi::xml_node r = tracked.child("text:changed-region"); r; r = r.next_sibling("text:changed-region")) {
    std::string id = r.attribute("text:id").value();
    if (id.empty()) id = r.attribute("xml:id").value();
    pugi::xml_node kind_node, inserted;
    RevisionKind kind = RevisionKind::Insertion;
    for (pugi::xml_node k = r.first_child(); k; k = k.next_sibling()) {
      if (Is(k, "text:insertion") && kind_node) inserted = k;
      if (kind_node) continue;
      if (Is(k, "text:insertion")) kind = RevisionKind::Insertion;
      else if (Is(k, "text:deletion")) kind = RevisionKind::Deletion;
      else if (Is(k, "text:format-change") || Is(k, "text:UnknownChange")) kind = RevisionKind::Property;
      else continue;
      kind_node = k;
    }
    if (!kind_node) {
      ctx.sink.Add(part, "tracked change of an unknown kind passed over");
      continue;
    }
    auto mark_of = [&](const pugi::xml_node& node, RevisionKind k) {
      pugi::xml_node info = node.child("office:change-info");
      const std::string author = info.child("dc:creator").child_value();
      const std::string date = info.child("dc:date").child_value();
      auto& mark = marks[std::make_tuple(static_cast<int>(k), author, date)];
      if (!mark) {
        RevisionMark m;
        m.kind = k;
        m.author = author;
        m.date = ooxml::ParseDate(date.c_str());
        // LibreOffice writes the start of 1970 for a change that has no date.
        if (m.date && m.date->year == 1970 && m.date->month == 1 && m.date->day == 1 && m.date->hour == 0 &&
            m.date->minute == 0 && m.date->second == 0)
          m.date.reset();
        if (m.date) m.date_text = date;
        mark = std::make_shared<const RevisionMark>(std::move(m));
      }
      return mark;
    };
    ChangeRegion region;
    region.mark = mark_of(kind_node, kind);
    const auto& mark = region.mark;
    if (kind == RevisionKind::Deletion && inserted) region.deleted_insertion = mark_of(inserted, RevisionKind::Insertion);
    if (kind == RevisionKind::Property) {
      region.paragraph = std::strcmp(r.attribute("mirabend:paragraph").value(), "true") == 0;
      auto pc = std::make_shared<PropertyChange>();
      pc->mark = *mark;
      pc->old_char = std::make_shared<const CharProps>();  // the file does not say what the text was before
      region.change = pc;
    } else if (kind == RevisionKind::Deletion) {
      region.deletion = kind_node;
    }
    ctx.changes[id] = std::move(region);
  }
}

Story ReadBody(const pugi::xml_node& office_text, const std::string& part, TextContext& ctx) {
  TextReader reader(ctx, part, Scope::Content, true);
  return reader.Body(office_text);
}

Story ReadHeaderFooter(const pugi::xml_node& node, const std::string& part, TextContext& ctx) {
  TextReader reader(ctx, part, Scope::Styles, false);
  return reader.Plain(node);
}

}  // namespace engine::odf
