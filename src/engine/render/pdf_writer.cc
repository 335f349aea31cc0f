#include "engine/render/pdf_writer.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <unordered_map>

#include "engine/model/resolve.h"
#include "engine/model/text.h"

using engine::model::AppendUtf8;

namespace engine::render {

std::uint32_t ColorIndexRgb(std::int32_t index, std::uint32_t fallback) {
  static constexpr std::uint32_t kTable[] = {
      0x000000,  // 1 black
      0x0000FF,  // 2 blue
      0x00FFFF,  // 3 turquoise
      0x00FF00,  // 4 bright green
      0xFF00FF,  // 5 pink
      0xFF0000,  // 6 red
      0xFFFF00,  // 7 yellow
      0xFFFFFF,  // 8 white
      0x000080,  // 9 dark blue
      0x008080,  // 10 teal
      0x008000,  // 11 green
      0x800080,  // 12 violet
      0x800000,  // 13 dark red
      0x808000,  // 14 dark yellow
      0x808080,  // 15 gray 50%
      0xC0C0C0,  // 16 gray 25%
  };
  if (index >= 1 && index <= 16) return kTable[index - 1];
  return fallback;
}

namespace {

using layout::GlyphRun;
using layout::LaidOutLine;
using layout::LaidOutPage;
using model::Pos;

// Colours given to authors, in the order they first appear in the document, when a mark's
// colour is "by author".
constexpr std::int32_t kAuthorColors[] = {6, 2, 11, 12, 10, 14, 9, 13};

// ---------------------------------------------------------------------------------------------
// Fonts

FT_Library Library() {
  // One library for the process: cairo may keep faces (and so the library) alive in its caches
  // after a document is done.
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return lib;
}

std::mutex& LibraryMutex() {
  static std::mutex m;
  return m;
}

const cairo_user_data_key_t kFtFaceKey{};

struct FontMetrics {
  double underline_pos = -0.1, underline_thickness = 0.05;  // em units, position above the baseline
  double strike_pos = 0.25, strike_thickness = 0.05;
};

struct LoadedFont {
  cairo_font_face_t* face = nullptr;
  FT_Face ft = nullptr;  // owned by `face` (freed with it)
  FontMetrics metrics;
  bool is_bold = false, is_italic = false;
};

class Fonts {
 public:
  ~Fonts() {
    for (auto& [key, f] : fonts_)
      if (f.face) cairo_font_face_destroy(f.face);
  }

  // The face of a file (or of the bytes of a font the document embeds, when `data` is set) with
  // cairo's synthesis switched on for what the font lacks. Null when it cannot be loaded.
  const LoadedFont* Get(const std::string& file, const std::shared_ptr<const std::string>& data, int index, bool bold,
                        bool italic) {
    auto base = Load(file, data, index, false, false);
    if (!base) return nullptr;
    bool synth_bold = bold && !base->is_bold;
    bool synth_italic = italic && !base->is_italic;
    if (!synth_bold && !synth_italic) return base;
    auto synth = Load(file, data, index, synth_bold, synth_italic);
    return synth ? synth : base;
  }

 private:
  // What a cairo face keeps alive: the FreeType face, and the bytes it was loaded from. Cairo may
  // hold the face in its caches after the document is done.
  struct Owned {
    FT_Face ft;
    std::shared_ptr<const std::string> data;
  };

  const LoadedFont* Load(const std::string& file, const std::shared_ptr<const std::string>& data, int index,
                         bool synth_bold, bool synth_italic) {
    auto key = std::make_tuple(file, data.get(), index, synth_bold, synth_italic);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second.face ? &it->second : nullptr;
    LoadedFont f;
    FT_Face ft = nullptr;
    {
      std::lock_guard lock(LibraryMutex());
      int failed = 1;
      if (Library() != nullptr && data)
        failed = FT_New_Memory_Face(Library(), reinterpret_cast<const FT_Byte*>(data->data()),
                                    static_cast<FT_Long>(data->size()), index, &ft);
      else if (Library() != nullptr && !file.empty())
        failed = FT_New_Face(Library(), file.c_str(), index, &ft);
      if (failed != 0) ft = nullptr;
    }
    if (ft != nullptr) {
      f.ft = ft;
      f.is_bold = (ft->style_flags & FT_STYLE_FLAG_BOLD) != 0;
      f.is_italic = (ft->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
      double upem = ft->units_per_EM > 0 ? ft->units_per_EM : 1000;
      if (ft->underline_thickness > 0) {
        f.metrics.underline_pos = ft->underline_position / upem;
        f.metrics.underline_thickness = ft->underline_thickness / upem;
      }
      if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2)); os2 && os2->yStrikeoutSize > 0) {
        f.metrics.strike_pos = os2->yStrikeoutPosition / upem;
        f.metrics.strike_thickness = os2->yStrikeoutSize / upem;
      }
      f.face = cairo_ft_font_face_create_for_ft_face(ft, FT_LOAD_NO_HINTING);
      cairo_font_face_set_user_data(f.face, &kFtFaceKey, new Owned{ft, data}, [](void* p) {
        auto* owned = static_cast<Owned*>(p);
        {
          std::lock_guard lock(LibraryMutex());
          FT_Done_Face(owned->ft);
        }
        delete owned;
      });
      unsigned synth = 0;
      if (synth_bold) synth |= CAIRO_FT_SYNTHESIZE_BOLD;
      if (synth_italic) synth |= CAIRO_FT_SYNTHESIZE_OBLIQUE;
      if (synth) cairo_ft_font_face_set_synthesize(f.face, synth);
    }
    auto [pos, _] = fonts_.emplace(key, f);
    return pos->second.face ? &pos->second : nullptr;
  }

  std::map<std::tuple<std::string, const std::string*, int, bool, bool>, LoadedFont> fonts_;
};

// ---------------------------------------------------------------------------------------------
// Text


// Symbol fonts address their glyphs at U+F020..U+F0FF; the bullets that lists use are given
// back as the characters they look like.
char32_t SymbolChar(char32_t c) {
  switch (c) {
    case 0xF0B7: return 0x2022;  // Symbol bullet
    case 0xF0A7: return 0x25AA;  // Wingdings small square
    case 0xF06E: return 0x25A0;  // Wingdings black square
    case 0xF0D8: return 0x27A2;  // Wingdings arrowhead
    case 0xF076: return 0x2756;  // Wingdings diamond of four
    case 0xF0FC: return 0x2713;  // Wingdings check mark
    case 0xF0FE: return 0x2611;  // Wingdings checked box
    case 0xF06F: return 0x25A1;  // Wingdings white square
    case 0xF0E8: return 0x2794;  // Wingdings arrow
    default: return c;
  }
}

// The characters as a reader of the PDF should get them back: the story's control characters
// become what they stand for, or a space.
std::string ToUtf8(std::u16string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    char32_t c = model::NextCodePoint(s, i);
    if (c == model::kNonBreakingHyphen) c = 0x2011;
    else if (c == model::kSoftHyphen) c = 0x00AD;
    else if (c < 0x20 || (c >= 0x7F && c < 0xA0)) c = ' ';
    else if (c >= 0xF000 && c <= 0xF0FF) c = SymbolChar(c);
    AppendUtf8(out, c);
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Borders

struct Line {
  bool present = false;
  std::string style;  // "single", "double", "thick", "dotted", "dashed", ...
  double width = 0;   // twips
  double space = 0;   // twips between the line and the text
  std::uint32_t rgb = 0;
};

Line FromBorder(const std::optional<model::BorderLine>& b) {
  Line l;
  if (!b || b->style == "none" || b->style == "nil" || b->style.empty()) return l;
  l.present = true;
  l.style = b->style;
  l.width = std::max(b->size, 2) * 20.0 / 8.0;
  l.space = b->space * 20.0;
  l.rgb = b->color.automatic ? 0 : b->color.rgb;
  return l;
}

std::uint32_t ParseHex(const char* s, std::uint32_t fallback) {
  if (s == nullptr || *s == 0 || std::strcmp(s, "auto") == 0) return fallback;
  char* end = nullptr;
  unsigned long v = std::strtoul(s, &end, 16);
  return (end && *end == 0) ? static_cast<std::uint32_t>(v) : fallback;
}

// The borders of a table or a cell, by edge name ("top", "left", "insideH", ...).
struct EdgeSet {
  std::map<std::string, Line> edges;
  std::optional<Line> Get(const std::string& name) const {
    auto it = edges.find(name);
    if (it == edges.end()) return std::nullopt;
    return it->second;
  }
};

EdgeSet EdgesOf(const model::TableBorders& b) {
  EdgeSet set;
  const std::pair<const char*, const std::optional<model::BorderLine>*> sides[] = {
      {"top", &b.top},           {"left", &b.left},           {"bottom", &b.bottom},
      {"right", &b.right},       {"insideH", &b.inside_h},    {"insideV", &b.inside_v}};
  for (const auto& [name, line] : sides) {
    if (!*line) continue;
    // A table's or cell's line of no stated width is half a point wide.
    model::BorderLine stated = **line;
    if (stated.size == 0) stated.size = 4;
    set.edges[name] = FromBorder(stated);
  }
  return set;
}

void SetRgb(cairo_t* cr, std::uint32_t rgb) {
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

// A border line from (x0, y0) to (x1, y1), horizontal or vertical, centred on that segment.
void StrokeBorder(cairo_t* cr, const Line& l, double x0, double y0, double x1, double y1) {
  if (!l.present) return;
  cairo_save(cr);
  SetRgb(cr, l.rgb);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
  double w = l.width;
  auto stroke = [&](double offset, double width) {
    bool horizontal = std::abs(y1 - y0) < std::abs(x1 - x0);
    double dx = horizontal ? 0 : offset, dy = horizontal ? offset : 0;
    cairo_move_to(cr, x0 + dx, y0 + dy);
    cairo_line_to(cr, x1 + dx, y1 + dy);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
  };
  if (l.style == "double") {
    stroke(-w, w);
    stroke(w, w);
  } else if (l.style == "dotted") {
    double dash[] = {w, w * 2};
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_dash(cr, dash, 2, 0);
    stroke(0, w);
  } else if (l.style == "dashed" || l.style == "dashSmallGap" || l.style == "dotDash" || l.style == "dotDotDash") {
    double dash[] = {w * 4, w * 3};
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_dash(cr, dash, 2, 0);
    stroke(0, w);
  } else if (l.style == "thick") {
    stroke(0, std::max(w, 30.0));
  } else {
    stroke(0, w);
  }
  cairo_restore(cr);
}

// ---------------------------------------------------------------------------------------------
// The document behind the lines

struct ParaInfo {
  model::Span span;
  model::EffectivePara eff;
  bool valid = false;
};

struct RevisionAt {
  const model::RevisionMark* insertion = nullptr;
  const model::RevisionMark* deletion = nullptr;
  const model::RevisionMark* change = nullptr;
};

class Source {
 public:
  explicit Source(const model::Document& doc) : doc_(doc), resolver_(doc.defs) {
    const model::Story& s = doc.main;
    s.ForEachRun(0, s.Length(), [&](Pos, std::u16string_view, const model::Attributes& a) {
      for (const model::RevisionMark* m : {a.insertion.get(), a.deletion.get(), a.change ? &a.change->mark : nullptr})
        if (m && !authors_.count(m->author)) {
          std::int32_t n = static_cast<std::int32_t>(authors_.size());
          authors_[m->author] = kAuthorColors[n % std::size(kAuthorColors)];
        }
    });
    mirror_margins_ = doc.defs->settings.mirror_margins;
  }

  const model::Story& story() const { return doc_.main; }
  bool mirror_margins() const { return mirror_margins_; }

  // Whether a line was laid out from the main story: its text runs show the story's characters
  // at the positions they name (the lines of notes carry positions of other stories).
  bool FromMain(const LaidOutLine& line) const {
    const model::Story& s = doc_.main;
    if (line.source.start < 0 || line.source.end > s.Length() || line.source.start > line.source.end) return false;
    for (const GlyphRun& run : line.runs) {
      if (run.kind != layout::RunKind::Text || run.text.empty()) continue;
      if (run.source.start < 0 || run.source.start + static_cast<Pos>(run.text.size()) > s.Length()) return false;
      return s.Text(run.source.start, run.source.start + static_cast<Pos>(run.text.size())) == run.text;
    }
    return true;
  }

  RevisionAt RevisionsAt(Pos p) const {
    RevisionAt r;
    if (p < 0 || p >= doc_.main.Length()) return r;
    const model::Attributes& a = *doc_.main.AttrsAt(p);
    r.insertion = a.insertion.get();
    r.deletion = a.deletion.get();
    r.change = a.change ? &a.change->mark : nullptr;
    return r;
  }

  bool AnyRevision(model::Span span) const {
    bool any = false;
    doc_.main.ForEachRun(span.start, span.end, [&](Pos, std::u16string_view, const model::Attributes& a) {
      if (a.Listed()) any = true;
    });
    return any;
  }

  std::int32_t AuthorColorIndex(const std::string& author) const {
    auto it = authors_.find(author);
    return it == authors_.end() ? kAuthorColors[0] : it->second;
  }

  const model::Attributes* AttrsAt(Pos p) const {
    if (p < 0 || p >= doc_.main.Length()) return nullptr;
    return doc_.main.AttrsAt(p).get();
  }

  // The effective formatting of the character at p (in the main story).
  const model::EffectiveChar& Char(const model::CharProps& props, Pos p) {
    const ParaInfo& para = Paragraph(p);
    const model::ParaProps* pp = nullptr;
    if (para.span.end > para.span.start) {
      const model::Attributes& m = *doc_.main.AttrsAt(para.span.end - 1);
      if (m.mark && m.mark->para) pp = m.mark->para.get();
    }
    auto key = std::make_pair(static_cast<const void*>(&props), static_cast<const void*>(pp));
    auto it = chars_.find(key);
    if (it != chars_.end()) return it->second;
    return chars_.emplace(key, resolver_.Char(props, pp)).first->second;
  }

  const ParaInfo& Paragraph(Pos p) {
    model::Span span = doc_.main.ParagraphAt(p);
    auto it = paras_.find(span.start);
    if (it != paras_.end()) return it->second;
    ParaInfo info;
    info.span = span;
    if (span.end > span.start) {
      const model::Attributes& a = *doc_.main.AttrsAt(span.end - 1);
      if (a.mark && a.mark->para) {
        info.eff = resolver_.Para(*a.mark->para);
        info.valid = true;
      }
    }
    return paras_.emplace(span.start, std::move(info)).first->second;
  }

  // The paragraph-ending mark of kind `kind` at table depth `depth` at or after p: its position,
  // or -1 when the table ends first.
  Pos MarkAfter(Pos p, model::MarkKind kind, int depth) const {
    const model::Story& s = doc_.main;
    for (Pos n = s.ParagraphEndsBefore(p);; ++n) {
      Pos at = s.NthParagraphEnd(n);
      if (at >= s.Length()) return -1;
      const model::Attributes& a = *s.AttrsAt(at);
      if (!a.mark) continue;
      if (a.mark->table_depth < depth) return -1;
      if (a.mark->table_depth == depth && a.mark->kind == kind) return at;
    }
  }

  const model::MarkProps* MarkAt(Pos p) const {
    const model::Attributes* a = AttrsAt(p);
    return a && a->mark ? a->mark.get() : nullptr;
  }

  // The row mark before the row ending at `row_mark` in the same table, or -1.
  Pos PreviousRow(Pos row_mark, int depth) const {
    const model::Story& s = doc_.main;
    const model::MarkProps* mine = MarkAt(row_mark);
    for (Pos n = s.ParagraphEndsBefore(row_mark) - 1; n >= 0; --n) {
      Pos at = s.NthParagraphEnd(n);
      const model::MarkProps* m = MarkAt(at);
      if (!m || m->table_depth < depth) return -1;
      if (m->table_depth == depth && m->kind == model::MarkKind::Row)
        return (mine && mine->row && m->row && m->row->table == mine->row->table) ? at : -1;
    }
    return -1;
  }

  Pos NextRow(Pos row_mark, int depth) const {
    Pos next = MarkAfter(row_mark + 1, model::MarkKind::Row, depth);
    if (next < 0) return -1;
    const model::MarkProps* mine = MarkAt(row_mark);
    const model::MarkProps* m = MarkAt(next);
    // A paragraph between the two rows at a lower depth would have ended MarkAfter's walk.
    return (mine && mine->row && m && m->row && m->row->table == mine->row->table) ? next : -1;
  }

  EdgeSet TableBorders(const model::RowProps& row) {
    if (!row.table) return {};
    auto it = table_borders_.find(row.table.get());
    if (it != table_borders_.end()) return it->second;
    EdgeSet set = EdgesOf(resolver_.Table(*row.table).borders);
    table_borders_[row.table.get()] = set;
    return set;
  }

 private:
  const model::Document& doc_;
  model::Resolver resolver_;
  std::map<std::string, std::int32_t> authors_;
  std::unordered_map<Pos, ParaInfo> paras_;
  std::map<std::pair<const void*, const void*>, model::EffectiveChar> chars_;
  std::map<const void*, EdgeSet> table_borders_;
  bool mirror_margins_ = false;
};

// ---------------------------------------------------------------------------------------------
// Pictures

std::optional<std::pair<int, int>> JpegSize(const std::string& b) {
  std::size_t i = 2;
  if (b.size() < 4 || static_cast<unsigned char>(b[0]) != 0xFF || static_cast<unsigned char>(b[1]) != 0xD8)
    return std::nullopt;
  while (i + 9 < b.size()) {
    if (static_cast<unsigned char>(b[i]) != 0xFF) return std::nullopt;
    unsigned char marker = static_cast<unsigned char>(b[i + 1]);
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      i += 2;
      continue;
    }
    std::size_t len = (static_cast<unsigned char>(b[i + 2]) << 8) | static_cast<unsigned char>(b[i + 3]);
    bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (sof) {
      int h = (static_cast<unsigned char>(b[i + 5]) << 8) | static_cast<unsigned char>(b[i + 6]);
      int w = (static_cast<unsigned char>(b[i + 7]) << 8) | static_cast<unsigned char>(b[i + 8]);
      if (w <= 0 || h <= 0) return std::nullopt;
      return std::make_pair(w, h);
    }
    i += 2 + len;
  }
  return std::nullopt;
}

struct PngReader {
  const std::string* bytes;
  std::size_t at = 0;
};

cairo_status_t ReadPng(void* closure, unsigned char* data, unsigned int length) {
  auto* r = static_cast<PngReader*>(closure);
  if (r->at + length > r->bytes->size()) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, r->bytes->data() + r->at, length);
  r->at += length;
  return CAIRO_STATUS_SUCCESS;
}

// The picture of an object as a cairo surface (null when it is not a PNG or JPEG image).
cairo_surface_t* DecodePicture(const model::ObjectData& obj) {
  const model::PartData* part = nullptr;
  // The picture's relationship names it; otherwise the first image part will do.
  if (auto it = obj.parts.find(obj.picture); it != obj.parts.end()) part = &it->second;
  if (!part)
    for (const auto& [id, p] : obj.parts)
      if (p.content_type.rfind("image/", 0) == 0) {
        part = &p;
        break;
      }
  if (!part) return nullptr;
  const std::string& b = part->bytes;
  if (b.size() > 8 && b.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) {
    PngReader reader{&b};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(ReadPng, &reader);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(s);
      return nullptr;
    }
    return s;
  }
  if (auto size = JpegSize(b)) {
    // The PDF gets the JPEG data itself; the image surface only gives its size.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size->first, size->second);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(s);
      return nullptr;
    }
    auto* copy = static_cast<unsigned char*>(std::malloc(b.size()));
    std::memcpy(copy, b.data(), b.size());
    cairo_surface_set_mime_data(s, CAIRO_MIME_TYPE_JPEG, copy, b.size(), std::free, copy);
    return s;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Drawing

struct RunStyle {
  std::uint32_t rgb = 0;
  bool hidden = false;
  bool bold = false, italic = false;
  model::Underline underline = model::Underline::None;
  bool strike = false, dstrike = false;
  char32_t replacement = 0;  // drawn instead of hidden deleted text ('^' or '#')
};

class PageDrawer {
 public:
  PageDrawer(cairo_t* cr, Source& src, Fonts& fonts, const RevisionMarks& marks)
      : cr_(cr), src_(src), fonts_(fonts), marks_(marks) {}

  void Draw(const LaidOutPage& page) {
    page_ = &page;
    from_main_.clear();
    for (const LaidOutLine& line : page.lines) from_main_.push_back(src_.FromMain(line));
    CollectParagraphBoxes();
    CollectCells();
    DrawShading();
    for (std::size_t i = 0; i < page.lines.size(); ++i)
      for (const GlyphRun& run : page.lines[i].runs) DrawBackground(page.lines[i], run, from_main_[i]);
    for (std::size_t i = 0; i < page.lines.size(); ++i) {
      for (const GlyphRun& run : page.lines[i].runs) {
        const std::string* link = from_main_[i] ? LinkOf(run) : nullptr;
        if (link) {
          Flush();
          cairo_tag_begin(cr_, CAIRO_TAG_LINK, LinkAttributes(*link).c_str());
        }
        DrawRun(run, from_main_[i]);
        if (link) {
          Flush();
          cairo_tag_end(cr_, CAIRO_TAG_LINK);
        }
      }
      Flush();
    }
    DrawParagraphBorders();
    DrawCellBorders();
    DrawRevisionBars();
  }

 private:
  // -- text -----------------------------------------------------------------------------------

  std::uint32_t MarkColor(std::int32_t index, const model::RevisionMark* mark, std::uint32_t text_rgb) const {
    if (index == kColorByAuthor) return ColorIndexRgb(src_.AuthorColorIndex(mark ? mark->author : ""), text_rgb);
    return ColorIndexRgb(index, text_rgb);
  }

  RunStyle StyleOf(const GlyphRun& run, bool from_main) const {
    RunStyle st;
    st.rgb = run.automatic_color ? 0x000000 : run.color;
    st.bold = run.bold;
    st.italic = run.italic;
    st.underline = run.underline;
    st.strike = run.strike;
    st.dstrike = run.dstrike;
    RevisionAt rev;
    if (from_main && run.source.end > run.source.start) rev = src_.RevisionsAt(run.source.start);
    bool deleted = run.deleted || rev.deletion;
    bool inserted = run.inserted || rev.insertion;
    bool changed = rev.change != nullptr;
    if (!marks_.show) {
      st.hidden = deleted;
      return st;
    }
    auto apply_emphasis = [&](std::int32_t mark) {
      switch (mark) {
        case kInsertedMarkBold: st.bold = true; break;
        case kInsertedMarkItalic: st.italic = true; break;
        case kInsertedMarkUnderline: st.underline = model::Underline::Single; break;
        case kInsertedMarkDoubleUnderline: st.underline = model::Underline::Double; break;
        default: break;
      }
    };
    if (deleted) {
      st.rgb = MarkColor(marks_.deleted_text_color, rev.deletion, st.rgb);
      switch (marks_.deleted_text_mark) {
        case kDeletedMarkHidden: st.hidden = true; break;
        case kDeletedMarkStrikeThrough: st.strike = true; break;
        case kDeletedMarkCaret: st.hidden = true; st.replacement = U'^'; break;
        case kDeletedMarkPound: st.hidden = true; st.replacement = U'#'; break;
        default: break;
      }
    } else if (inserted) {
      st.rgb = MarkColor(marks_.inserted_text_color, rev.insertion, st.rgb);
      apply_emphasis(marks_.inserted_text_mark);
    } else if (changed) {
      st.rgb = MarkColor(marks_.revised_properties_color, rev.change, st.rgb);
      apply_emphasis(marks_.revised_properties_mark);
    }
    return st;
  }

  // Highlighting and character shading, behind the text of the line.
  void DrawBackground(const LaidOutLine& line, const GlyphRun& run, bool from_main) {
    if (!from_main || run.width <= 0 || run.source.end <= run.source.start) return;
    const model::Attributes* a = src_.AttrsAt(run.source.start);
    if (!a || !a->props) return;
    const model::EffectiveChar& ch = src_.Char(*a->props, run.source.start);
    std::optional<std::uint32_t> rgb = HighlightRgb(ch.highlight);
    if (!rgb && !ch.shading_fill.empty() && ch.shading_fill != "auto") rgb = ParseHex(ch.shading_fill.c_str(), 0xFFFFFF);
    if (!rgb) return;
    if (StyleOf(run, from_main).hidden) return;
    cairo_save(cr_);
    SetRgb(cr_, *rgb);
    cairo_rectangle(cr_, run.x, line.y, run.width, line.height);
    cairo_fill(cr_);
    cairo_restore(cr_);
  }

  static std::optional<std::uint32_t> HighlightRgb(const std::string& name) {
    static const std::map<std::string, std::uint32_t> kColors = {
        {"yellow", 0xFFFF00},     {"green", 0x00FF00},      {"cyan", 0x00FFFF},       {"magenta", 0xFF00FF},
        {"blue", 0x0000FF},       {"red", 0xFF0000},        {"darkBlue", 0x000080},   {"darkCyan", 0x008080},
        {"darkGreen", 0x008000},  {"darkMagenta", 0x800080}, {"darkRed", 0x800000},   {"darkYellow", 0x808000},
        {"darkGray", 0x808080},   {"lightGray", 0xC0C0C0},  {"black", 0x000000},      {"white", 0xFFFFFF}};
    auto it = kColors.find(name);
    if (it == kColors.end()) return std::nullopt;
    return it->second;
  }

  // The target of an external hyperlink the run lies in.
  const std::string* LinkOf(const GlyphRun& run) const {
    if (run.source.end <= run.source.start) return nullptr;
    const model::Attributes* a = src_.AttrsAt(run.source.start);
    if (!a || !a->hyperlink || a->hyperlink->empty()) return nullptr;
    const std::string& t = *a->hyperlink;
    bool external = t.find("://") != std::string::npos || t.rfind("mailto:", 0) == 0;
    return external ? &t : nullptr;
  }

  static std::string LinkAttributes(const std::string& uri) {
    std::string out = "uri='";
    for (char c : uri) {
      if (c == '\\' || c == '\'') out += '\\';
      out += c;
    }
    return out + "'";
  }

  void DrawRun(const GlyphRun& run, bool from_main) {
    if (run.kind == layout::RunKind::Object) {
      Flush();
      DrawPicture(run, from_main);
      return;
    }
    RunStyle st = StyleOf(run, from_main);
    const LoadedFont* font = fonts_.Get(run.font_file, run.font_data, run.face_index, st.bold, st.italic);
    double size = run.size_pt * 20.0;  // twips
    if (st.replacement && font) {
      Flush();
      cairo_set_font_face(cr_, font->face);
      cairo_set_font_size(cr_, size);
      unsigned index = FT_Get_Char_Index(font->ft, st.replacement);
      cairo_glyph_t g{index, run.x, run.baseline};
      std::string utf8;
      AppendUtf8(utf8, st.replacement);
      cairo_text_cluster_t cluster{static_cast<int>(utf8.size()), 1};
      SetRgb(cr_, st.rgb);
      cairo_show_text_glyphs(cr_, utf8.data(), static_cast<int>(utf8.size()), &g, 1, &cluster, 1,
                             static_cast<cairo_text_cluster_flags_t>(0));
    }
    if (st.hidden) return;
    if (font && !run.glyphs.empty()) ShowGlyphs(run, *font, size, st.rgb);
    SetRgb(cr_, st.rgb);
    FontMetrics m = font ? font->metrics : FontMetrics{};
    DrawDecorations(run, st, m, size);
  }

  // Glyphs of one font, size, colour and baseline go to the PDF in one text operation: runs
  // are single words and spaces, and one operation each would multiply the drawing time.
  struct Batch {
    const LoadedFont* font = nullptr;
    double size = 0, baseline = 0;
    std::uint32_t rgb = 0;
    std::vector<cairo_glyph_t> glyphs;
    std::string utf8;
    std::vector<cairo_text_cluster_t> clusters;
  };

  void Flush() {
    if (batch_.glyphs.empty()) return;
    cairo_set_font_face(cr_, batch_.font->face);
    cairo_set_font_size(cr_, batch_.size);
    SetRgb(cr_, batch_.rgb);
    cairo_show_text_glyphs(cr_, batch_.utf8.data(), static_cast<int>(batch_.utf8.size()), batch_.glyphs.data(),
                           static_cast<int>(batch_.glyphs.size()), batch_.clusters.data(),
                           static_cast<int>(batch_.clusters.size()), static_cast<cairo_text_cluster_flags_t>(0));
    batch_.glyphs.clear();
    batch_.utf8.clear();
    batch_.clusters.clear();
  }

  void ShowGlyphs(const GlyphRun& run, const LoadedFont& font, double size, std::uint32_t rgb) {
    if (batch_.font != &font || batch_.size != size || batch_.rgb != rgb || batch_.baseline != run.baseline) {
      Flush();
      batch_.font = &font;
      batch_.size = size;
      batch_.rgb = rgb;
      batch_.baseline = run.baseline;
    }
    std::vector<cairo_glyph_t>& glyphs = batch_.glyphs;
    std::size_t first_glyph = glyphs.size();
    // The glyphs go to the PDF in the order of the characters they draw (each keeps its own
    // position), so that right-to-left words read back in their logical order.
    std::vector<layout::Glyph> ordered = run.glyphs;
    if (run.kind == layout::RunKind::Text)
      std::stable_sort(ordered.begin(), ordered.end(),
                       [](const layout::Glyph& a, const layout::Glyph& b) { return a.source < b.source; });
    for (const layout::Glyph& g : ordered) {
      unsigned long id = g.id;
      if (id == 0) {
        // A symbol font's bullet that the face found in its place lacks: its look-alike, if
        // the face has that.
        Pos off = run.kind == layout::RunKind::ListLabel ? 0 : g.source - run.source.start;
        if (off >= 0 && off < static_cast<Pos>(run.text.size())) {
          char32_t c = run.text[static_cast<std::size_t>(off)];
          char32_t alike = SymbolChar(c);
          if (alike != c) id = FT_Get_Char_Index(font.ft, alike);
          // Symbol faces whose character map lacks it still name their bullet.
          if (id == 0 && alike == 0x2022 && FT_HAS_GLYPH_NAMES(font.ft))
            id = FT_Get_Name_Index(font.ft, const_cast<FT_String*>("bullet"));
        }
      }
      glyphs.push_back({id, g.x, run.baseline});
    }
    // Clusters tie each glyph to the characters it draws, so that text extraction and search in
    // the PDF give the document's text back.
    std::string utf8;
    std::vector<cairo_text_cluster_t> clusters;
    const std::u16string& text = run.text;
    const int glyph_count = static_cast<int>(glyphs.size() - first_glyph);
    bool per_glyph = run.kind == layout::RunKind::Text && !text.empty();
    Pos base = run.source.start;
    if (per_glyph) {
      std::size_t i = 0;
      while (i < ordered.size()) {
        std::size_t j = i + 1;
        while (j < ordered.size() && ordered[j].source == ordered[i].source) ++j;
        Pos from = (i == 0) ? 0 : ordered[i].source - base;
        Pos to = (j < ordered.size()) ? ordered[j].source - base : static_cast<Pos>(text.size());
        from = std::clamp<Pos>(from, 0, static_cast<Pos>(text.size()));
        to = std::clamp<Pos>(to, from, static_cast<Pos>(text.size()));
        std::string piece = ToUtf8(std::u16string_view(text).substr(from, to - from));
        if (piece.empty() && !clusters.empty()) {
          clusters.back().num_glyphs += static_cast<int>(j - i);
        } else {
          clusters.push_back({static_cast<int>(piece.size()), static_cast<int>(j - i)});
          utf8 += piece;
        }
        i = j;
      }
      if (clusters.empty() || clusters.front().num_bytes == 0) per_glyph = false;
    }
    if (!per_glyph) {
      utf8 = ToUtf8(text);
      clusters.clear();
      // A run without text still needs its glyphs in a cluster (of no characters).
      clusters.push_back({static_cast<int>(utf8.size()), glyph_count});
    }
    batch_.utf8 += utf8;
    batch_.clusters.insert(batch_.clusters.end(), clusters.begin(), clusters.end());
  }

  void HLine(double x0, double x1, double y, double width) {
    cairo_move_to(cr_, x0, y);
    cairo_line_to(cr_, x1, y);
    cairo_set_line_width(cr_, width);
    cairo_stroke(cr_);
  }

  void DrawDecorations(const GlyphRun& run, const RunStyle& st, const FontMetrics& m, double size) {
    if (run.width <= 0) return;
    double x0 = run.x, x1 = run.x + run.width;
    cairo_save(cr_);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
    double t = std::max(m.underline_thickness * size, 10.0);  // at least half a point
    double uy = run.baseline - m.underline_pos * size + t / 2;
    using model::Underline;
    switch (st.underline) {
      case Underline::None: break;
      case Underline::Double:
      case Underline::WavyDouble:
        HLine(x0, x1, uy - t * 0.5, t * 0.8);
        HLine(x0, x1, uy + t * 1.5, t * 0.8);
        break;
      case Underline::Thick:
      case Underline::DottedHeavy:
      case Underline::DashedHeavy:
      case Underline::DashLongHeavy:
      case Underline::DashDotHeavy:
      case Underline::DashDotDotHeavy:
      case Underline::WavyHeavy:
        HLine(x0, x1, uy + t / 2, t * 2);
        break;
      case Underline::Dotted: {
        double dash[] = {t, t};
        cairo_set_dash(cr_, dash, 2, 0);
        HLine(x0, x1, uy, t);
        break;
      }
      case Underline::Dash:
      case Underline::DashLong:
      case Underline::DotDash:
      case Underline::DotDotDash: {
        double dash[] = {t * 4, t * 2};
        cairo_set_dash(cr_, dash, 2, 0);
        HLine(x0, x1, uy, t);
        break;
      }
      case Underline::Wave: {
        double step = t * 3;
        cairo_move_to(cr_, x0, uy);
        bool up = true;
        for (double x = x0 + step; x < x1 + step; x += step, up = !up)
          cairo_line_to(cr_, std::min(x, x1), uy + (up ? -t : t));
        cairo_set_line_width(cr_, t * 0.8);
        cairo_stroke(cr_);
        break;
      }
      case Underline::Words: {
        // Under the glyphs only, not under spaces.
        for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
          const layout::Glyph& g = run.glyphs[i];
          Pos off = g.source - run.source.start;
          bool space = off >= 0 && off < static_cast<Pos>(run.text.size()) &&
                       (run.text[off] == u' ' || run.text[off] == u'\t' || run.text[off] == 0xA0);
          if (!space) HLine(g.x, g.x + g.advance, uy, t);
        }
        break;
      }
      case Underline::Single:
        HLine(x0, x1, uy, t);
        break;
    }
    double st_t = std::max(m.strike_thickness * size, 10.0);
    double sy = run.baseline - m.strike_pos * size + st_t / 2;
    if (st.strike) HLine(x0, x1, sy, st_t);
    if (st.dstrike) {
      HLine(x0, x1, sy - st_t, st_t * 0.8);
      HLine(x0, x1, sy + st_t, st_t * 0.8);
    }
    cairo_restore(cr_);
  }

  void DrawPicture(const GlyphRun& run, bool from_main) {
    const model::Attributes* a = from_main ? src_.AttrsAt(run.source.start) : nullptr;
    if (!a || !a->object) return;
    const model::ObjectData& obj = *a->object;
    double w = obj.width_emu / 635.0, h = obj.height_emu / 635.0;
    if (run.width > 0) w = run.width;
    if (w <= 0 || h <= 0) return;
    double x = run.x, y = run.baseline - h;
    cairo_surface_t* img = DecodePicture(obj);
    if (!img) {
      // A picture in a format we cannot draw keeps its place as a frame.
      cairo_save(cr_);
      cairo_set_source_rgb(cr_, 0.6, 0.6, 0.6);
      cairo_set_line_width(cr_, 10);
      cairo_rectangle(cr_, x, y, w, h);
      cairo_stroke(cr_);
      cairo_restore(cr_);
      return;
    }
    int iw = cairo_image_surface_get_width(img), ih = cairo_image_surface_get_height(img);
    cairo_save(cr_);
    cairo_rectangle(cr_, x, y, w, h);
    cairo_clip(cr_);
    cairo_translate(cr_, x, y);
    cairo_scale(cr_, w / iw, h / ih);
    cairo_set_source_surface(cr_, img, 0, 0);
    cairo_paint(cr_);
    cairo_restore(cr_);
    cairo_surface_destroy(img);
  }

  // -- paragraph borders and shading -----------------------------------------------------------

  struct ParaBox {
    Pos para_start = 0;
    const ParaInfo* info = nullptr;
    double left = 0, right = 0, top = 0, bottom = 0;
    int column = 0, depth = 0;
  };
  struct BoxGroup {
    std::vector<ParaBox> paras;
  };

  static bool HasBorderOrShading(const model::EffectivePara& p) {
    const model::ParaBorders& b = p.borders;
    for (const auto* l : {&b.top, &b.left, &b.bottom, &b.right, &b.between})
      if (FromBorder(*l).present) return true;
    return p.shading.has_value();
  }

  void CollectParagraphBoxes() {
    groups_.clear();
    std::vector<ParaBox> boxes;
    for (std::size_t i = 0; i < page_->lines.size(); ++i) {
      const LaidOutLine& line = page_->lines[i];
      if (!from_main_[i] || line.source.end <= line.source.start) continue;
      const ParaInfo& info = src_.Paragraph(line.source.start);
      if (!info.valid || !HasBorderOrShading(info.eff)) continue;
      bool first_line = line.source.start == info.span.start;
      double left = line.x - (first_line ? info.eff.ind_first_line : 0);
      double right = line.x + line.width;
      if (!boxes.empty() && boxes.back().para_start == info.span.start) {
        ParaBox& b = boxes.back();
        b.left = std::min(b.left, left);
        b.right = std::max(b.right, right);
        b.bottom = std::max(b.bottom, line.y + line.height);
        continue;
      }
      boxes.push_back({info.span.start, &info, left, right, line.y, line.y + line.height, line.column, line.table_depth});
    }
    // Consecutive paragraphs with the same borders and edges share one box.
    for (const ParaBox& b : boxes) {
      if (!groups_.empty()) {
        const ParaBox& prev = groups_.back().paras.back();
        bool adjacent = prev.info->span.end == b.info->span.start;
        if (adjacent && prev.column == b.column && prev.depth == b.depth &&
            prev.info->eff.borders == b.info->eff.borders && std::abs(prev.left - b.left) < 1 &&
            std::abs(prev.right - b.right) < 1) {
          groups_.back().paras.push_back(b);
          continue;
        }
      }
      groups_.push_back({{b}});
    }
  }

  struct Frame {
    Line top, left, bottom, right, between;
  };
  static Frame FrameOf(const model::EffectivePara& p) {
    return {FromBorder(p.borders.top), FromBorder(p.borders.left), FromBorder(p.borders.bottom),
            FromBorder(p.borders.right), FromBorder(p.borders.between)};
  }

  void DrawShading() {
    for (const BoxGroup& g : groups_) {
      Frame f = FrameOf(g.paras.front().info->eff);
      for (std::size_t i = 0; i < g.paras.size(); ++i) {
        const ParaBox& b = g.paras[i];
        const auto& sh = b.info->eff.shading;
        if (!sh || sh->val == "nil") continue;
        std::optional<std::uint32_t> rgb;
        if (sh->val == "solid") rgb = sh->color.automatic ? 0x000000 : sh->color.rgb;
        else if (!sh->fill.automatic) rgb = sh->fill.rgb;
        if (!rgb) continue;
        double top = b.top - (i == 0 ? f.top.space : 0);
        double bottom = b.bottom + (i + 1 == g.paras.size() ? f.bottom.space : 0);
        cairo_save(cr_);
        SetRgb(cr_, *rgb);
        cairo_rectangle(cr_, b.left - f.left.space, top, b.right - b.left + f.left.space + f.right.space, bottom - top);
        cairo_fill(cr_);
        cairo_restore(cr_);
      }
    }
    for (const Cell& c : cells_) {
      if (!c.shading) continue;
      cairo_save(cr_);
      SetRgb(cr_, *c.shading);
      cairo_rectangle(cr_, c.left, c.top, c.right - c.left, c.bottom - c.top);
      cairo_fill(cr_);
      cairo_restore(cr_);
    }
  }

  void DrawParagraphBorders() {
    for (const BoxGroup& g : groups_) {
      Frame f = FrameOf(g.paras.front().info->eff);
      const ParaBox& first = g.paras.front();
      const ParaBox& last = g.paras.back();
      double left = first.left - f.left.space - f.left.width / 2;
      double right = first.right + f.right.space + f.right.width / 2;
      double top = first.top - f.top.space - f.top.width / 2;
      double bottom = last.bottom + f.bottom.space + f.bottom.width / 2;
      StrokeBorder(cr_, f.top, left, top, right, top);
      StrokeBorder(cr_, f.bottom, left, bottom, right, bottom);
      StrokeBorder(cr_, f.left, left, top, left, bottom);
      StrokeBorder(cr_, f.right, right, top, right, bottom);
      for (std::size_t i = 0; i + 1 < g.paras.size(); ++i) {
        double y = (g.paras[i].bottom + g.paras[i + 1].top) / 2;
        StrokeBorder(cr_, f.between, left, y, right, y);
      }
    }
  }

  // -- tables ----------------------------------------------------------------------------------

  struct Cell {
    Pos mark = 0, row = 0;
    int depth = 1;
    double left = 0, right = 0, top = 0, bottom = 0;
    double text_left = 1e18, text_right = -1e18;
    std::optional<std::uint32_t> shading;
    model::VMerge vmerge = model::VMerge::None;
  };

  static constexpr double kCellMargin = 108;  // twips, a table's default left and right cell margin

  void CollectCells() {
    cells_.clear();
    std::map<std::pair<Pos, int>, std::size_t> by_mark;
    std::map<std::pair<Pos, int>, std::pair<double, double>> row_extent;  // (row mark, depth) -> top, bottom
    for (std::size_t i = 0; i < page_->lines.size(); ++i) {
      const LaidOutLine& line = page_->lines[i];
      if (!from_main_[i] || line.table_depth <= 0 || line.source.end <= line.source.start) continue;
      const model::MarkProps* own = src_.MarkAt(line.source.start);
      if (own && own->kind == model::MarkKind::Row && line.source.end == line.source.start + 1) continue;
      for (int d = 1; d <= line.table_depth; ++d) {
        Pos cell = src_.MarkAfter(line.source.start, model::MarkKind::Cell, d);
        if (cell < 0) continue;
        Pos row = src_.MarkAfter(cell, model::MarkKind::Row, d);
        if (row < 0) continue;
        auto [it, fresh] = by_mark.emplace(std::make_pair(cell, d), cells_.size());
        if (fresh) {
          Cell c;
          c.mark = cell;
          c.row = row;
          c.depth = d;
          if (const model::MarkProps* m = src_.MarkAt(cell); m && m->cell) c.vmerge = m->cell->v_merge;
          if (const model::MarkProps* m = src_.MarkAt(cell); m && m->cell && m->cell->shading) {
            const model::Shading& sh = *m->cell->shading;
            if (sh.val == "solid") c.shading = sh.color.automatic ? 0x000000 : sh.color.rgb;
            else if (!sh.fill.automatic && sh.val != "nil") c.shading = sh.fill.rgb;
          }
          cells_.push_back(c);
        }
        Cell& c = cells_[it->second];
        if (d == line.table_depth) {
          c.text_left = std::min(c.text_left, line.x);
          c.text_right = std::max(c.text_right, line.x + line.width);
        }
        auto [rit, rfresh] = row_extent.emplace(std::make_pair(row, d), std::make_pair(line.y, line.y + line.height));
        if (!rfresh) {
          rit->second.first = std::min(rit->second.first, line.y);
          rit->second.second = std::max(rit->second.second, line.y + line.height);
        }
      }
    }
    // Outer cells of nested tables take their width from the inner lines.
    for (Cell& c : cells_) {
      if (c.text_left < 1e17) continue;
      for (const Cell& inner : cells_)
        if (inner.depth == c.depth + 1 && inner.mark < c.mark && inner.text_left < 1e17) {
          c.text_left = std::min(c.text_left, inner.text_left - kCellMargin);
          c.text_right = std::max(c.text_right, inner.text_right + kCellMargin);
        }
    }
    // A row reaches down to the next row on the page (rows taller than their text, a row
    // height), the last one at least to its stated height.
    for (auto& [key, ext] : row_extent) {
      Pos next = src_.NextRow(key.first, key.second);
      auto it = next >= 0 ? row_extent.find({next, key.second}) : row_extent.end();
      if (it != row_extent.end() && it->second.first >= ext.first) {
        ext.second = std::max(ext.second, it->second.first);
        continue;
      }
      const model::MarkProps* m = src_.MarkAt(key.first);
      if (m && m->row && m->row->height && m->row->height_rule != "auto")
        ext.second = std::max(ext.second, ext.first + *m->row->height);
    }
    for (Cell& c : cells_) {
      auto& ext = row_extent[{c.row, c.depth}];
      c.top = ext.first;
      c.bottom = ext.second;
      c.left = c.text_left - kCellMargin;
      c.right = c.text_right + kCellMargin;
    }
    // Neighbouring cells of a row meet halfway between their texts.
    for (std::size_t i = 0; i + 1 < cells_.size(); ++i) {
      Cell& a = cells_[i];
      for (std::size_t j = i + 1; j < cells_.size(); ++j) {
        Cell& b = cells_[j];
        if (b.row != a.row || b.depth != a.depth) continue;
        if (b.text_left >= a.text_right) {
          double mid = (a.text_right + b.text_left) / 2;
          a.right = mid;
          b.left = mid;
        }
        break;
      }
    }
  }

  void DrawCellBorders() {
    for (std::size_t i = 0; i < cells_.size(); ++i) {
      const Cell& c = cells_[i];
      const model::MarkProps* rm = src_.MarkAt(c.row);
      if (!rm || !rm->row) continue;
      EdgeSet table = src_.TableBorders(*rm->row);
      EdgeSet own;
      if (const model::MarkProps* cm = src_.MarkAt(c.mark); cm && cm->cell) own = EdgesOf(cm->cell->borders);
      bool first_cell = !PreviousCellInRow(i);
      bool last_cell = !NextCellInRow(i);
      bool first_row = src_.PreviousRow(c.row, c.depth) < 0;
      bool last_row = src_.NextRow(c.row, c.depth) < 0;
      auto edge = [&](const char* name, const char* outer, const char* inner, bool is_outer) {
        if (auto l = own.Get(name)) return *l;
        if (auto l = table.Get(is_outer ? outer : inner)) return *l;
        return Line{};
      };
      Line top = edge("top", "top", "insideH", first_row);
      Line bottom = edge("bottom", "bottom", "insideH", last_row);
      // Vertically merged cells are one box: no rule inside it.
      if (c.vmerge == model::VMerge::Continue) top = Line{};
      if (!last_row && MergesDown(i)) bottom = Line{};
      Line left = edge("left", "left", "insideV", first_cell);
      Line right = edge("right", "right", "insideV", last_cell);
      StrokeBorder(cr_, top, c.left, c.top, c.right, c.top);
      StrokeBorder(cr_, bottom, c.left, c.bottom, c.right, c.bottom);
      StrokeBorder(cr_, left, c.left, c.top, c.left, c.bottom);
      StrokeBorder(cr_, right, c.right, c.top, c.right, c.bottom);
    }
  }

  // Whether the cell below cell i (in the next row, on this page) continues its vertical merge.
  bool MergesDown(std::size_t i) const {
    const Cell& c = cells_[i];
    Pos next_row = src_.NextRow(c.row, c.depth);
    if (next_row < 0) return false;
    for (const Cell& b : cells_)
      if (b.row == next_row && b.depth == c.depth && b.left < c.right - 1 && b.right > c.left + 1)
        return b.vmerge == model::VMerge::Continue;
    return false;
  }

  bool PreviousCellInRow(std::size_t i) const {
    const Cell& c = cells_[i];
    // The row's cells are the cell marks of its depth between the previous row mark and its own.
    const model::Story& s = src_.story();
    for (Pos n = s.ParagraphEndsBefore(c.mark) - 1; n >= 0; --n) {
      Pos at = s.NthParagraphEnd(n);
      const model::MarkProps* m = src_.MarkAt(at);
      if (!m || m->table_depth < c.depth) return false;
      if (m->table_depth == c.depth) return m->kind == model::MarkKind::Cell;
    }
    return false;
  }

  bool NextCellInRow(std::size_t i) const {
    const Cell& c = cells_[i];
    Pos next = src_.MarkAfter(c.mark + 1, model::MarkKind::Cell, c.depth);
    return next >= 0 && next < c.row;
  }

  // -- changed lines ---------------------------------------------------------------------------

  void DrawRevisionBars() {
    if (!marks_.show || marks_.revised_lines_mark == kLinesMarkNone) return;
    bool right_side = marks_.revised_lines_mark == kLinesMarkRightBorder;
    if (marks_.revised_lines_mark == kLinesMarkOutsideBorder)
      right_side = src_.mirror_margins() && page_->number % 2 == 1;
    double x = right_side ? page_->width - page_->margin_right + 180 : page_->margin_left - 180;
    cairo_save(cr_);
    SetRgb(cr_, ColorIndexRgb(marks_.revised_lines_color, 0x000000));
    cairo_set_line_width(cr_, 15);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
    for (std::size_t i = 0; i < page_->lines.size(); ++i) {
      const LaidOutLine& line = page_->lines[i];
      bool changed = false;
      if (from_main_[i]) {
        changed = line.source.end > line.source.start && src_.AnyRevision(line.source);
      } else {
        for (const GlyphRun& run : line.runs) changed = changed || run.inserted || run.deleted;
      }
      if (!changed) continue;
      cairo_move_to(cr_, x, line.y);
      cairo_line_to(cr_, x, line.y + line.height);
      cairo_stroke(cr_);
    }
    cairo_restore(cr_);
  }

  cairo_t* cr_;
  Source& src_;
  Fonts& fonts_;
  const RevisionMarks& marks_;
  const LaidOutPage* page_ = nullptr;
  std::vector<bool> from_main_;
  std::vector<BoxGroup> groups_;
  std::vector<Cell> cells_;
  Batch batch_;
};

cairo_status_t WriteToString(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

void WritePdf(const model::Document& doc, const std::vector<layout::LaidOutPage>& pages, const RevisionMarks& marks,
              const std::string& path, const PdfOptions& options) {
  // The PDF is built in memory and written at the end, so a failure leaves no partial file
  // behind from us and the message can say what went wrong with the file itself.
  std::string bytes;
  double w0 = pages.empty() ? 612 : pages.front().width / 20.0;
  double h0 = pages.empty() ? 792 : pages.front().height / 20.0;
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(WriteToString, &bytes, w0, h0);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    std::string why = cairo_status_to_string(cairo_surface_status(surface));
    cairo_surface_destroy(surface);
    throw RenderError(path + ": cannot start the PDF: " + why);
  }
  if (!options.title.empty()) cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, options.title.c_str());
  if (!options.author.empty()) cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_AUTHOR, options.author.c_str());
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "Mirabend");
  {
    Fonts fonts;
    Source src(doc);
    cairo_t* cr = cairo_create(surface);
    PageDrawer drawer(cr, src, fonts, marks);
    if (pages.empty()) cairo_show_page(cr);  // an empty document still makes one blank page
    for (const layout::LaidOutPage& page : pages) {
      cairo_pdf_surface_set_size(surface, page.width / 20.0, page.height / 20.0);
      cairo_save(cr);
      cairo_scale(cr, 1.0 / 20.0, 1.0 / 20.0);  // the layout's twips
      drawer.Draw(page);
      cairo_restore(cr);
      cairo_show_page(cr);
    }
    cairo_status_t st = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    if (st == CAIRO_STATUS_SUCCESS) st = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (st != CAIRO_STATUS_SUCCESS) throw RenderError(path + ": cannot draw the PDF: " + cairo_status_to_string(st));
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw RenderError(path + ": cannot write: " + std::strerror(errno));
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  int err = errno;
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) {
    std::remove(path.c_str());
    throw RenderError(path + ": cannot write: " + std::strerror(err ? err : EIO));
  }
}

}  // namespace engine::render
