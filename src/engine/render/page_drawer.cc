/*
 * Draws one page in layers, later ones covering earlier ones. A first pass notes for each line
 * whether it comes from the main text, and the frame and cell collectors, the highlighting, the
 * links and the revision bars all rely on those flags. Text goes through a batch that holds glyphs
 * back, so it is flushed before link tags, pictures and replacement characters, and at the end of
 * each line.
 */
#include "engine/render/page_drawer.h"

#include <map>
#include <optional>

#include "engine/render/borders.h"
#include "engine/render/decorations.h"
#include "engine/render/pictures.h"
#include "engine/render/revision_style.h"
#include "engine/render/rules.h"

namespace engine::render {

using layout::GlyphRun;
using layout::LaidOutLine;

namespace {

// Names match exactly, case included; an unknown one gives nullopt, which lets the character
// shading show instead.
std::optional<std::uint32_t> HighlightRgb(const std::string& name) {
  static const std::map<std::string, std::uint32_t> kColors = {
      {"yellow", 0xFFFF00},     {"green", 0x00FF00},      {"cyan", 0x00FFFF},       {"magenta", 0xFF00FF},
      {"blue", 0x0000FF},       {"red", 0xFF0000},        {"darkBlue", 0x000080},   {"darkCyan", 0x008080},
      {"darkGreen", 0x008000},  {"darkMagenta", 0x800080}, {"darkRed", 0x800000},   {"darkYellow", 0x808000},
      {"darkGray", 0x808080},   {"lightGray", 0xC0C0C0},  {"black", 0x000000},      {"white", 0xFFFFFF}};
  auto it = kColors.find(name);
  if (it == kColors.end()) return std::nullopt;
  return it->second;
}

// Cairo reads the attribute value between single quotes, so a quote or backslash in the address
// needs a backslash before it, or the value would end early.
std::string LinkAttributes(const std::string& uri) {
  std::string out = "uri='";
  for (char c : uri) {
    if (c == '\\' || c == '\'') out += '\\';
    out += c;
  }
  return out + "'";
}

}  // namespace

void PageDrawer::Draw(const layout::LaidOutPage& page) {
  // The flags share their index with page.lines, so they are rebuilt for each page before anything
  // reads them.
  from_main_.clear();
  for (const LaidOutLine& line : page.lines) from_main_.push_back(src_.FromMain(line));
  frames_.Collect(page, from_main_, src_);
  cells_.Collect(page, from_main_, src_);
  frames_.DrawShading(cr_);
  cells_.DrawShading(cr_);
  // All backgrounds are painted before any text, so that a highlight cannot cover glyphs of a
  // neighbouring line.
  for (std::size_t i = 0; i < page.lines.size(); ++i)
    for (const GlyphRun& run : page.lines[i].runs) DrawBackground(page.lines[i], run, from_main_[i]);
  DrawLines(page);
  frames_.DrawBorders(cr_);
  cells_.DrawBorders(cr_, src_);
  DrawRevisionBars(cr_, page, from_main_, src_, marks_);
}

// The runs of every line; a run in a link is tagged as one.
void PageDrawer::DrawLines(const layout::LaidOutPage& page) {
  for (std::size_t i = 0; i < page.lines.size(); ++i) {
    for (const GlyphRun& run : page.lines[i].runs) {
      const std::string* link = from_main_[i] ? LinkOf(run) : nullptr;
      if (link) {
        // Glyphs still waiting from earlier runs would otherwise land inside the link; the flush
        // before the end tag likewise keeps this run's glyphs in it.
        batch_.Flush();
        cairo_tag_begin(cr_, CAIRO_TAG_LINK, LinkAttributes(*link).c_str());
      }
      DrawRun(run, from_main_[i]);
      if (link) {
        batch_.Flush();
        cairo_tag_end(cr_, CAIRO_TAG_LINK);
      }
    }
    batch_.Flush();
  }
}

// Highlighting and character shading, behind the text of the line.
void PageDrawer::DrawBackground(const LaidOutLine& line, const GlyphRun& run, bool from_main) {
  if (!from_main || run.width <= 0 || run.source.end <= run.source.start) return;
  const model::Attributes* a = src_.AttrsAt(run.source.start);
  if (!a || !a->props) return;
  const model::EffectiveChar& ch = src_.Char(*a->props, run.source.start);
  std::optional<std::uint32_t> rgb = HighlightRgb(ch.highlight);
  // Highlighting wins over shading, which counts only when it names a fill other than "auto".
  if (!rgb && !ch.shading_fill.empty() && ch.shading_fill != "auto") rgb = ParseHex(ch.shading_fill.c_str(), 0xFFFFFF);
  if (!rgb) return;
  if (StyleOf(run, from_main, src_, marks_).hidden) return;
  cairo_save(cr_);
  SetRgb(cr_, *rgb);
  // The line's full height is used, so runs of different font sizes form one even band.
  cairo_rectangle(cr_, run.x, line.y, run.width, line.height);
  cairo_fill(cr_);
  cairo_restore(cr_);
}

const std::string* PageDrawer::LinkOf(const GlyphRun& run) const {
  if (run.source.end <= run.source.start) return nullptr;
  const model::Attributes* a = src_.AttrsAt(run.source.start);
  if (!a || !a->hyperlink || a->hyperlink->empty()) return nullptr;
  const std::string& t = *a->hyperlink;
  // Only a target containing "://" or starting with "mailto:" counts as external; "#top" gives
  // null and is drawn as plain text.
  bool external = t.find("://") != std::string::npos || t.rfind("mailto:", 0) == 0;
  return external ? &t : nullptr;
}

void PageDrawer::DrawRun(const GlyphRun& run, bool from_main) {
  if (run.kind == layout::RunKind::Object) {
    batch_.Flush();
    const model::Attributes* a = from_main ? src_.AttrsAt(run.source.start) : nullptr;
    if (a && a->object) DrawPicture(cr_, run, *a->object);
    return;
  }
  RunStyle st = StyleOf(run, from_main, src_, marks_);
  const LoadedFont* font = fonts_.Get(run.font_file, run.font_data, run.face_index, st.bold, st.italic);
  double size = run.size_pt * 20.0;  // twips
  // This comes before the test for hidden, so a hidden run can still show its replacement
  // character.
  if (st.replacement && font) {
    batch_.Flush();
    ShowChar(cr_, *font, size, st.replacement, run.x, run.baseline, st.rgb);
  }
  if (st.hidden) return;
  if (font && !run.glyphs.empty()) batch_.Show(run, *font, size, st.rgb);
  // The batch sets its own colour when flushed, but decorations are stroked at once and need it
  // now. They are drawn even without a font, using the default metrics.
  SetRgb(cr_, st.rgb);
  DrawDecorations(cr_, run, st, font ? font->metrics : FontMetrics{}, size);
}

}  // namespace engine::render
