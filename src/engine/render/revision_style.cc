/*
 * Works out how revisions change the look of the page. A run's style starts from its own
 * formatting, and at most one kind of revision is laid over it. Revision details come from the
 * source for main-story text and from the run's own flags elsewhere. The margin bars are a
 * separate pass over the lines of a page, under the same options.
 */
#include "engine/render/revision_style.h"

#include "engine/render/rules.h"

namespace engine::render {

namespace {

// By author, the index is looked up from the author's name, empty when there is no mark. An index
// outside 1 to 16 leaves the text's own colour.
std::uint32_t MarkColor(std::int32_t index, const model::RevisionMark* mark, std::uint32_t text_rgb,
                        const Source& src) {
  if (index == kColorByAuthor) return ColorIndexRgb(src.AuthorColorIndex(mark ? mark->author : ""), text_rgb);
  return ColorIndexRgb(index, text_rgb);
}

// The emphasis of the inserted and the revised-properties marks (their values agree).
void ApplyEmphasis(RunStyle& st, std::int32_t mark) {
  switch (mark) {
    case kInsertedMarkBold: st.bold = true; break;
    case kInsertedMarkItalic: st.italic = true; break;
    case kInsertedMarkUnderline: st.underline = model::Underline::Single; break;
    case kInsertedMarkDoubleUnderline: st.underline = model::Underline::Double; break;
    default: break;
  }
}

// Caret and pound hide the text as well as setting a replacement, so a drawer has to look at both
// fields.
void ApplyDeletedMark(RunStyle& st, std::int32_t mark) {
  switch (mark) {
    case kDeletedMarkHidden: st.hidden = true; break;
    case kDeletedMarkStrikeThrough: st.strike = true; break;
    case kDeletedMarkCaret: st.hidden = true; st.replacement = U'^'; break;
    case kDeletedMarkPound: st.hidden = true; st.replacement = U'#'; break;
    default: break;
  }
}

}  // namespace

RunStyle StyleOf(const layout::GlyphRun& run, bool from_main, const Source& src, const RevisionMarks& marks) {
  RunStyle st;
  st.rgb = run.automatic_color ? 0x000000 : run.color;
  st.bold = run.bold;
  st.italic = run.italic;
  st.underline = run.underline;
  st.strike = run.strike;
  st.dstrike = run.dstrike;
  RevisionAt rev;
  // Only the start of the run is looked up, so one answer styles the whole run. Otherwise rev
  // stays empty and the run's flags decide.
  if (from_main && run.source.end > run.source.start) rev = src.RevisionsAt(run.source.start);
  bool deleted = run.deleted || rev.deletion;
  bool inserted = run.inserted || rev.insertion;
  bool changed = rev.change != nullptr;
  // With marks off the run keeps its own formatting, and only deleted text changes, by being
  // hidden.
  if (!marks.show) {
    st.hidden = deleted;
    return st;
  }
  // The order sets the precedence: text both inserted and deleted is drawn as deleted, and a
  // property change shows only when neither applies.
  if (deleted) {
    st.rgb = MarkColor(marks.deleted_text_color, rev.deletion, st.rgb, src);
    ApplyDeletedMark(st, marks.deleted_text_mark);
  } else if (inserted) {
    st.rgb = MarkColor(marks.inserted_text_color, rev.insertion, st.rgb, src);
    ApplyEmphasis(st, marks.inserted_text_mark);
  } else if (changed) {
    st.rgb = MarkColor(marks.revised_properties_color, rev.change, st.rgb, src);
    ApplyEmphasis(st, marks.revised_properties_mark);
  }
  return st;
}

// Reads from_main by line index, so it needs an entry for each line of the page.
void DrawRevisionBars(cairo_t* cr, const layout::LaidOutPage& page, const std::vector<bool>& from_main,
                      const Source& src, const RevisionMarks& marks) {
  if (!marks.show || marks.revised_lines_mark == kLinesMarkNone) return;
  bool right_side = marks.revised_lines_mark == kLinesMarkRightBorder;
  // Outside means right only on odd pages with mirrored margins: page 3 gets it right, page 2
  // left.
  if (marks.revised_lines_mark == kLinesMarkOutsideBorder) right_side = src.mirror_margins() && page.number % 2 == 1;
  // The bar stands 180 twips, 9 points, out from the text: a left margin of 1440 puts it at 1260.
  double x = right_side ? page.width - page.margin_right + 180 : page.margin_left - 180;
  cairo_save(cr);
  SetRgb(cr, ColorIndexRgb(marks.revised_lines_color, 0x000000));
  cairo_set_line_width(cr, 15);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  for (std::size_t i = 0; i < page.lines.size(); ++i) {
    const layout::LaidOutLine& line = page.lines[i];
    bool changed = false;
    if (from_main[i]) {
      changed = line.source.end > line.source.start && src.AnyRevision(line.source);
    } else {
      for (const layout::GlyphRun& run : line.runs) changed = changed || run.inserted || run.deleted;
    }
    if (!changed) continue;
    // With butt caps the bar ends exactly at the line's top and bottom.
    cairo_move_to(cr, x, line.y);
    cairo_line_to(cr, x, line.y + line.height);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

}  // namespace engine::render
