#include "engine/odf/write_text.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "engine/odf/read_styles.h"
#include "engine/ooxml/write_xml.h"

namespace engine::odf {

using namespace engine::model;

namespace {

std::string Esc(std::string_view s) {
  std::string out;
  ooxml::AppendEscaped(out, s, true);
  return out;
}

std::string DateOf(const RevisionMark& m) {
  // ODF requires a date; LibreOffice itself writes the start of 1970 for a change without one.
  if (!m.date) return "1970-01-01T00:00:00";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", m.date->year, m.date->month, m.date->day, m.date->hour,
                m.date->minute, m.date->second);
  return buf;
}

std::string ChangeInfo(const RevisionMark& m) {
  return "<office:change-info><dc:creator>" + Esc(m.author) + "</dc:creator><dc:date>" + DateOf(m) +
         "</dc:date></office:change-info>";
}

std::string Inches(std::int64_t emu) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6fin", static_cast<double>(emu) / 914400.0);
  return buf;
}

const char* Extension(const std::string& media_type) {
  if (media_type == "image/png") return ".png";
  if (media_type == "image/jpeg") return ".jpg";
  if (media_type == "image/gif") return ".gif";
  if (media_type == "image/svg+xml") return ".svg";
  if (media_type == "image/bmp") return ".bmp";
  if (media_type == "image/tiff") return ".tif";
  if (media_type == "image/x-wmf") return ".wmf";
  if (media_type == "image/x-emf") return ".emf";
  return ".bin";
}

// Paragraph content written to one string: spans, links and the whitespace rules of ODF, by
// which a reader collapses each run of spaces to one and drops spaces at a paragraph's start.
class InlineOut {
 public:
  InlineOut(TextOut& out, std::string& xml) : out_(out), xml_(xml) {}

  void Run(std::u16string_view text, const Attributes& a, bool skip_own_ref) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char16_t c = text[i];
      if (c == kNoteReference) {
        if (skip_own_ref) continue;
        Open(a);
        Note(a);
        continue;
      }
      if (c == kObjectChar) {
        Open(a);
        Object(a);
        continue;
      }
      if (c == kPageBreak || c == kColumnBreak || c == kParagraphMark || c == kCellOrRowMark ||
          (c < 0x20 && c != kTab && c != kLineBreak && c != kNonBreakingHyphen && c != kSoftHyphen))
        continue;
      Open(a);
      if (c == u' ') {
        if (at_start_ || last_space_) {
          ++pending_spaces_;
          at_start_ = last_space_ = false;
        } else {
          FlushSpaces();
          chunk_.push_back(u' ');
          last_space_ = true;
        }
        continue;
      }
      FlushSpaces();
      at_start_ = last_space_ = false;
      if (c == kTab || c == kLineBreak) {
        FlushChunk();
        xml_ += c == kTab ? "<text:tab/>" : "<text:line-break/>";
      } else {
        chunk_.push_back(c == kNonBreakingHyphen ? u'\u2011' : c == kSoftHyphen ? u'\u00AD' : c);
      }
    }
    FlushSpaces();
    FlushChunk();
  }

  // Ends the open span and link, before a change mark or the paragraph's end.
  void CloseAll() {
    FlushSpaces();
    FlushChunk();
    if (!span_.empty()) xml_ += "</text:span>";
    span_.clear();
    if (link_) xml_ += "</text:a>";
    link_ = nullptr;
  }

  void Raw(const std::string& xml) {
    CloseAll();
    xml_ += xml;
  }

 private:
  void FlushChunk() {
    if (chunk_.empty()) return;
    ooxml::AppendEscaped(xml_, std::u16string_view(chunk_));
    chunk_.clear();
  }
  void FlushSpaces() {
    if (pending_spaces_ == 0) return;
    FlushChunk();
    xml_ += pending_spaces_ == 1 ? "<text:s/>" : "<text:s text:c=\"" + std::to_string(pending_spaces_) + "\"/>";
    pending_spaces_ = 0;
  }

  void Open(const Attributes& a) {
    const std::string* link = a.hyperlink ? a.hyperlink.get() : nullptr;
    const std::string span = a.props ? out_.styles.Text(*a.props) : std::string();
    if (link != link_ && !(link && link_ && *link == *link_)) {
      CloseAll();
      if (link) xml_ += "<text:a xlink:type=\"simple\" xlink:href=\"" + Esc(*link) + "\">";
      link_ = link;
    }
    if (span != span_) {
      FlushSpaces();
      FlushChunk();
      if (!span_.empty()) xml_ += "</text:span>";
      if (!span.empty()) xml_ += "<text:span text:style-name=\"" + Esc(span) + "\">";
      span_ = span;
    }
  }

  void Note(const Attributes& a) {
    FlushSpaces();
    FlushChunk();
    at_start_ = last_space_ = false;
    if (!a.note) return;
    const auto& notes = a.note->endnote ? out_.doc.endnotes : out_.doc.footnotes;
    auto it = notes.find(a.note->id);
    if (it == notes.end()) return;
    const int n = ++out_.notes;
    xml_ += std::string("<text:note text:id=\"ftn") + std::to_string(n) + "\" text:note-class=\"" +
            (a.note->endnote ? "endnote" : "footnote") + "\"><text:note-citation>" + std::to_string(n) +
            "</text:note-citation><text:note-body>" + WriteStory(out_, it->second, false, true) +
            "</text:note-body></text:note>";
  }

  void Object(const Attributes& a) {
    FlushSpaces();
    FlushChunk();
    at_start_ = last_space_ = false;
    const ObjectData empty;
    const ObjectData& o = a.object ? *a.object : empty;
    std::string frame = "<draw:frame text:anchor-type=\"as-char\" svg:width=\"" + Inches(o.width_emu) +
                        "\" svg:height=\"" + Inches(o.height_emu) + "\">";
    // The picture shown, or else the first picture the object holds.
    const PartData* image = nullptr;
    if (auto shown = o.parts.find(o.picture); !o.picture.empty() && shown != o.parts.end()) image = &shown->second;
    for (const auto& [id, part] : o.parts)
      if (part.content_type.starts_with("image/") && !image) image = &part;
    if (image) {
      auto placed = out_.pictures.placed.find(image->bytes.data());
      std::string path;
      if (placed != out_.pictures.placed.end()) {
        path = placed->second;
      } else {
        path = "Pictures/image" + std::to_string(out_.pictures.files.size() + 1) + Extension(image->content_type);
        out_.pictures.files[path] = {image->bytes, image->content_type};
        out_.pictures.placed[image->bytes.data()] = path;
      }
      frame += "<draw:image xlink:href=\"" + path +
               "\" xlink:type=\"simple\" xlink:show=\"embed\" xlink:actuate=\"onLoad\"/>";
    } else {
      frame += "<draw:text-box/>";
    }
    xml_ += frame + "</draw:frame>";
  }

  TextOut& out_;
  std::string& xml_;
  std::u16string chunk_;
  std::string span_;
  const std::string* link_ = nullptr;
  int pending_spaces_ = 0;
  bool at_start_ = true, last_space_ = false;
};

class StoryOut {
 public:
  StoryOut(TextOut& out, const Story& story, bool main, bool note) : out_(out), story_(story), main_(main), note_(note) {
    const Pos n = story.Length();
    story.ForEachRun(0, n, [&](Pos start, std::u16string_view text, const Attributes& a) {
      for (std::size_t i = 0; i < text.size(); ++i) {
        if ((text[i] != kParagraphMark && text[i] != kCellOrRowMark) || !a.mark) continue;
        marks_.push_back({start + static_cast<Pos>(i), &a, a.mark->kind, a.mark->table_depth});
      }
    });
    if (main_ && out_.masters)
      for (const Mark& m : marks_)
        if (m.depth == 0 && m.a->mark->para && m.a->mark->para->section) sections_.push_back(m.a->mark->para->section.get());
    if (!sections_.empty()) pending_master_ = MasterOf(sections_.front());
  }

  std::string Write() {
    Blocks(0, marks_.size(), 0);
    return std::move(xml_);
  }

 private:
  struct Mark {
    Pos pos;
    const Attributes* a;
    MarkKind kind;
    int depth;
  };

  std::string MasterOf(const SectionProps* s) const {
    auto it = out_.masters->find(s);
    return it == out_.masters->end() ? std::string() : it->second;
  }

  Pos StartOf(std::size_t i) const { return i == 0 ? 0 : marks_[i - 1].pos + 1; }

  // ---- blocks ---------------------------------------------------------------------------

  void Blocks(std::size_t b, std::size_t e, int depth) {
    std::size_t i = b;
    while (i < e) {
      if (marks_[i].depth > depth) {
        std::size_t j = i;
        while (j < e && marks_[j].depth > depth) ++j;
        Table(i, j, depth + 1);
        i = j;
        continue;
      }
      std::size_t k = i;
      // A deleted paragraph mark joins its paragraph to the next in the text as ODF shows it;
      // the deletion keeps the mark.
      while (out_.changes && marks_[k].kind == MarkKind::Paragraph && marks_[k].a->deletion && k + 1 < e &&
             marks_[k + 1].depth == depth && marks_[k + 1].kind != MarkKind::Row)
        ++k;
      const bool next_paragraph =
          marks_[k].kind == MarkKind::Paragraph && k + 1 < e && marks_[k + 1].depth == depth && marks_[k + 1].kind != MarkKind::Row;
      Paragraph(i, k, depth, next_paragraph);
      i = k + 1;
    }
  }

  struct CellInfo {
    std::size_t b, c;  // marks of its content, c its cell mark
    const CellProps* props;
    int col, span, rows = 1;
  };

  void Table(std::size_t b, std::size_t e, int depth) {
    // The rows, split into tables where the rows' table changes.
    std::vector<std::pair<std::size_t, std::size_t>> rows;  // [first mark, row mark]
    for (std::size_t i = b; i < e;) {
      std::size_t r = i;
      while (r < e && !(marks_[r].kind == MarkKind::Row && marks_[r].depth == depth)) ++r;
      if (r == e) {
        // Cells without a row mark: written as the paragraphs they hold.
        Blocks(i, e, depth);
        return;
      }
      if (!rows.empty()) {
        const RowProps* prev = marks_[rows.back().second].a->mark->row.get();
        const RowProps* cur = marks_[r].a->mark->row.get();
        if (prev && cur && prev->table != cur->table) {
          OneTable(rows, depth);
          rows.clear();
        }
      }
      rows.emplace_back(i, r);
      i = r + 1;
    }
    if (!rows.empty()) OneTable(rows, depth);
  }

  void OneTable(const std::vector<std::pair<std::size_t, std::size_t>>& rows, int depth) {
    const RowProps* first = marks_[rows.front().second].a->mark->row.get();
    const TableProps* tp = first && first->table ? first->table.get() : nullptr;
    std::vector<std::vector<CellInfo>> grid;
    int max_cols = 0;
    for (const auto& [b, r] : rows) {
      std::vector<CellInfo> cells;
      int col = 0;
      for (std::size_t i = b; i < r;) {
        std::size_t c = i;
        while (c < r && !(marks_[c].kind == MarkKind::Cell && marks_[c].depth == depth)) ++c;
        if (c == r) break;
        const CellProps* cp = marks_[c].a->mark->cell.get();
        const int span = cp ? std::max(1, cp->grid_span) : 1;
        cells.push_back({i, c, cp, col, span});
        col += span;
        i = c + 1;
      }
      max_cols = std::max(max_cols, col);
      grid.push_back(std::move(cells));
    }
    // Rows spanned by a cell that vertical merges continue below it.
    for (std::size_t r = 0; r < grid.size(); ++r)
      for (CellInfo& cell : grid[r]) {
        if (!cell.props || cell.props->v_merge != VMerge::Restart) continue;
        for (std::size_t below = r + 1; below < grid.size(); ++below) {
          auto it = std::find_if(grid[below].begin(), grid[below].end(), [&](const CellInfo& x) { return x.col == cell.col; });
          if (it == grid[below].end() || !it->props || it->props->v_merge != VMerge::Continue) break;
          ++cell.rows;
        }
      }
    const int n = ++out_.tables;
    const std::string name = "Table" + std::to_string(n);
    std::string style = out_.styles.Table(tp ? tp->width : std::nullopt, tp ? tp->jc : std::nullopt);
    xml_ += "<table:table table:name=\"" + name + "\" table:style-name=\"" + style + "\">";
    if (tp && !tp->grid.empty()) {
      for (Twips w : tp->grid) xml_ += "<table:table-column table:style-name=\"" + out_.styles.Column(w) + "\"/>";
      for (int k = static_cast<int>(tp->grid.size()); k < max_cols; ++k) xml_ += "<table:table-column/>";
    } else {
      xml_ += "<table:table-column table:number-columns-repeated=\"" + std::to_string(std::max(1, max_cols)) + "\"/>";
    }
    bool in_header = false;
    for (std::size_t r = 0; r < grid.size(); ++r) {
      const RowProps* rp = marks_[rows[r].second].a->mark->row.get();
      const bool header = rp && rp->header && (r == 0 || in_header);
      if (header && !in_header) xml_ += "<table:table-header-rows>";
      if (!header && in_header) xml_ += "</table:table-header-rows>";
      in_header = header;
      const std::string row_style = rp ? out_.styles.Row(rp->height, rp->height_rule == "exact") : std::string();
      xml_ += row_style.empty() ? "<table:table-row>" : "<table:table-row table:style-name=\"" + row_style + "\">";
      for (const CellInfo& cell : grid[r]) {
        if (cell.props && cell.props->v_merge == VMerge::Continue) {
          for (int k = 0; k < cell.span; ++k) xml_ += "<table:covered-table-cell/>";
          continue;
        }
        xml_ += "<table:table-cell office:value-type=\"string\"";
        if (cell.span > 1) xml_ += " table:number-columns-spanned=\"" + std::to_string(cell.span) + "\"";
        if (cell.rows > 1) xml_ += " table:number-rows-spanned=\"" + std::to_string(cell.rows) + "\"";
        xml_ += ">";
        Blocks(cell.b, cell.c + 1, depth);
        xml_ += "</table:table-cell>";
        for (int k = 1; k < cell.span; ++k) xml_ += "<table:covered-table-cell/>";
      }
      xml_ += "</table:table-row>";
    }
    if (in_header) xml_ += "</table:table-header-rows>";
    xml_ += "</table:table>";
  }

  // ---- paragraphs and their changes -----------------------------------------------------

  // The open insertion or format change region, if any.
  struct Open {
    RevisionKind kind;
    const RevisionMark* mark = nullptr;
    std::string id;
  };

  static const RevisionMark* Tracked(const Attributes& a, RevisionKind* kind) {
    if (a.insertion) {
      *kind = RevisionKind::Insertion;
      return a.insertion.get();
    }
    if (a.change) {
      *kind = RevisionKind::Property;
      return &a.change->mark;
    }
    return nullptr;
  }

  bool IsOpen(RevisionKind kind, const RevisionMark* m) const {
    return open_ && m && open_->kind == kind && open_->mark->SameRevision(*m);
  }

  void CloseRegion(InlineOut& in) {
    if (!open_) return;
    in.Raw("<text:change-end text:change-id=\"" + open_->id + "\"/>");
    open_.reset();
  }

  void OpenRegion(InlineOut& in, RevisionKind kind, const RevisionMark& m) {
    const std::string id = out_.changes->NewId();
    out_.changes->Add(id, kind, m);
    in.Raw("<text:change-start text:change-id=\"" + id + "\"/>");
    open_ = Open{kind, &m, id};
  }

  // The mark's formatting, when it can go on the paragraph's style: a reader lays that under
  // each span of the paragraph, which changes nothing only where every span states the same
  // properties itself.
  const CharProps* MarkText(const Attributes& mark, Pos from, Pos to) const {
    if (!mark.props || *mark.props == CharProps()) return nullptr;
    bool fits = true;
    story_.ForEachRun(from, to, [&](Pos, std::u16string_view, const Attributes& a) {
      static const CharProps kNone;
      const CharProps& run = a.props ? *a.props : kNone;
      if (fits && !(MergeChar(*mark.props, run) == run)) fits = false;
    });
    return fits ? mark.props.get() : nullptr;
  }

  std::string ParaStyle(const Attributes& mark, const std::string& master, const CharProps* text) {
    static const ParaProps kNone;
    const ParaProps& p = mark.mark && mark.mark->para ? *mark.mark->para : kNone;
    return out_.styles.Paragraph(p, master, text);
  }

  // The deleted text from `start` on, as paragraphs: each deleted paragraph mark begins the next.
  struct Deletion {
    std::string id;
    const Attributes* attrs;
    std::string xml;
    std::unique_ptr<InlineOut> in;
    int heading = -1;  // outline level of the open deleted paragraph, -1 for a plain one
  };

  void OpenDeletedParagraph(Deletion& d, Pos at) {
    auto it = std::lower_bound(marks_.begin(), marks_.end(), at, [](const Mark& m, Pos p) { return m.pos < p; });
    std::string style;
    d.heading = -1;
    if (it != marks_.end()) {
      const std::size_t idx = static_cast<std::size_t>(it - marks_.begin());
      style = ParaStyle(*it->a, "", MarkText(*it->a, StartOf(idx), it->pos));
      const ParaProps* para = it->a->mark ? it->a->mark->para.get() : nullptr;
      if (para && para->outline_level && *para->outline_level < 9) d.heading = *para->outline_level;
    }
    d.xml += d.heading >= 0 ? "<text:h" : "<text:p";
    if (!style.empty()) d.xml += " text:style-name=\"" + Esc(style) + "\"";
    if (d.heading >= 0) d.xml += " text:outline-level=\"" + std::to_string(d.heading + 1) + "\"";
    d.xml += ">";
    d.in = std::make_unique<InlineOut>(out_, d.xml);
  }

  void CloseDeletedParagraph(Deletion& d) {
    d.in->CloseAll();
    d.xml += d.heading >= 0 ? "</text:h>" : "</text:p>";
  }

  void EndDeletion() {
    if (!deletion_) return;
    CloseDeletedParagraph(*deletion_);
    const Attributes& a = *deletion_->attrs;
    out_.changes->Add(deletion_->id, RevisionKind::Deletion, *a.deletion, deletion_->xml, a.insertion.get());
    deletion_.reset();
  }

  void Paragraph(std::size_t i, std::size_t k, int depth, bool next_paragraph) {
    const Mark& end = marks_[k];
    const Attributes& ma = *end.a;
    static const ParaProps kNone;
    const ParaProps& para = ma.mark->para ? *ma.mark->para : kNone;
    std::string master;
    if (main_ && depth == 0 && !pending_master_.empty()) master = std::exchange(pending_master_, std::string());
    const std::string style = out_.styles.Paragraph(para, master, MarkText(ma, StartOf(i), end.pos));
    const bool heading = para.outline_level && *para.outline_level < 9;
    int lists = 0;
    if (para.numbering && para.numbering->num_id > 0) {
      const std::string list = out_.styles.List(para.numbering->num_id, out_.doc.defs->numbering);
      lists = std::clamp(para.numbering->level, 0, 8) + 1;
      const bool cont = last_list_ == para.numbering->num_id;
      for (int l = 0; l < lists; ++l) {
        xml_ += "<text:list";
        if (l == 0) xml_ += " text:style-name=\"" + Esc(list) + "\"" + (cont ? " text:continue-numbering=\"true\"" : "");
        xml_ += "><text:list-item>";
      }
      last_list_ = para.numbering->num_id;
    } else if (depth == 0) {
      last_list_ = 0;
    }
    const char* tag = heading ? "text:h" : "text:p";
    xml_ += std::string("<") + tag;
    if (!style.empty()) xml_ += " text:style-name=\"" + Esc(style) + "\"";
    if (heading) xml_ += " text:outline-level=\"" + std::to_string(*para.outline_level + 1) + "\"";
    xml_ += ">";

    InlineOut in(out_, xml_);
    const Pos start = StartOf(i);
    const bool tracking = out_.changes != nullptr;
    // A change of the paragraph's properties (of the mark alone) spans the paragraph's text, as
    // LibreOffice has it; other changes of a mark (of a cell, a row, the numbering) are an empty
    // region at the paragraph's end, which LibreOffice passes over as it does in a .docx.
    std::string paragraph_change;
    if (tracking && ma.change && ma.change->old_para && !ma.insertion && !ma.deletion &&
        !(end.pos > start && story_.AttrsAt(end.pos - 1)->change &&
          story_.AttrsAt(end.pos - 1)->change->mark.SameRevision(ma.change->mark))) {
      paragraph_change = out_.changes->NewId();
      out_.changes->AddParagraphChange(paragraph_change, ma.change->mark);
      in.Raw("<text:change-start text:change-id=\"" + paragraph_change + "\"/>");
    }
    bool first_char = true;
    story_.ForEachRun(start, end.pos, [&](Pos pos, std::u16string_view text, const Attributes& a) {
      const bool own_ref = note_ && pos == 0 && first_char;
      first_char = false;
      if (!tracking) {
        if (!a.deletion) in.Run(text, a, own_ref);
        return;
      }
      if (a.deletion) {
        // One region per deletion, and per insertion the deleted text was.
        if (deletion_) {
          const Attributes& d = *deletion_->attrs;
          const bool same_insertion = d.insertion ? a.insertion && d.insertion->SameRevision(*a.insertion) : !a.insertion;
          if (!d.deletion->SameRevision(*a.deletion) || !same_insertion) EndDeletion();
        }
        if (!deletion_) {
          CloseRegion(in);
          deletion_ = std::make_unique<Deletion>();
          deletion_->id = out_.changes->NewId();
          deletion_->attrs = &a;
          in.Raw("<text:change text:change-id=\"" + deletion_->id + "\"/>");
          OpenDeletedParagraph(*deletion_, pos);
        }
        // Deleted paragraph marks split the deleted text into its paragraphs.
        std::size_t from = 0;
        for (std::size_t c = 0; c <= text.size(); ++c) {
          if (c < text.size() && text[c] != kParagraphMark) continue;
          deletion_->in->Run(text.substr(from, c - from), a, own_ref && from == 0);
          if (c < text.size()) {
            CloseDeletedParagraph(*deletion_);
            OpenDeletedParagraph(*deletion_, pos + static_cast<Pos>(c) + 1);
          }
          from = c + 1;
        }
        return;
      }
      EndDeletion();
      RevisionKind kind = RevisionKind::Insertion;
      const RevisionMark* m = Tracked(a, &kind);
      if (!IsOpen(kind, m)) {
        CloseRegion(in);
        if (m) OpenRegion(in, kind, *m);
      }
      in.Run(text, a, own_ref);
    });
    EndDeletion();
    if (tracking) {
      // The paragraph's own mark: a change that goes on to the next paragraph stays open and ends
      // there; a format change of the mark alone is an empty region at the paragraph's end.
      RevisionKind kind = RevisionKind::Insertion;
      const RevisionMark* m = ma.deletion ? nullptr : Tracked(ma, &kind);
      if (!(IsOpen(kind, m) && next_paragraph)) CloseRegion(in);
      if (m && !open_) {
        if (kind == RevisionKind::Insertion && next_paragraph) {
          OpenRegion(in, kind, *m);
        } else if (kind == RevisionKind::Property && paragraph_change.empty()) {
          OpenRegion(in, kind, *m);
          CloseRegion(in);
        }
      }
      if (!paragraph_change.empty()) in.Raw("<text:change-end text:change-id=\"" + paragraph_change + "\"/>");
    }
    in.CloseAll();
    xml_ += std::string("</") + tag + ">";
    for (int l = 0; l < lists; ++l) xml_ += "</text:list-item></text:list>";
    if (main_ && depth == 0 && para.section) {
      auto it = std::find(sections_.begin(), sections_.end(), para.section.get());
      if (it != sections_.end() && it + 1 != sections_.end()) pending_master_ = MasterOf(*(it + 1));
    }
  }

  TextOut& out_;
  const Story& story_;
  bool main_, note_;
  std::vector<Mark> marks_;
  std::vector<const SectionProps*> sections_;
  std::string pending_master_;
  std::string xml_;
  std::optional<Open> open_;
  std::unique_ptr<Deletion> deletion_;
  int last_list_ = 0;
};

}  // namespace

void ChangeList::Add(const std::string& id, RevisionKind kind, const RevisionMark& mark, const std::string& content,
                     const RevisionMark* also_inserted) {
  xml_ += "<text:changed-region xml:id=\"" + id + "\" text:id=\"" + id + "\">";
  switch (kind) {
    case RevisionKind::Insertion:
      xml_ += "<text:insertion>" + ChangeInfo(mark) + "</text:insertion>";
      break;
    case RevisionKind::Deletion:
      xml_ += "<text:deletion>" + ChangeInfo(mark) + content + "</text:deletion>";
      if (also_inserted) xml_ += "<text:insertion>" + ChangeInfo(*also_inserted) + "</text:insertion>";
      break;
    case RevisionKind::Property:
      xml_ += "<text:format-change>" + ChangeInfo(mark) + "</text:format-change>";
      break;
  }
  xml_ += "</text:changed-region>";
}

void ChangeList::AddParagraphChange(const std::string& id, const RevisionMark& mark) {
  xml_ += "<text:changed-region xml:id=\"" + id + "\" text:id=\"" + id + "\" " + kParagraphChange +
          "=\"true\"><text:format-change>" + ChangeInfo(mark) + "</text:format-change></text:changed-region>";
}

std::string WriteStory(TextOut& out, const Story& story, bool main, bool note) {
  return StoryOut(out, story, main, note).Write();
}

}  // namespace engine::odf
