#pragma once
// The laid-out result of a document, for drawing and inspection: pages, the lines on them, and
// the positioned glyph runs of each line with the font file, size, colour and decoration they
// are drawn with and the story positions they came from.
//
// Coordinates are twips (1/20 pt) as doubles, from the top-left corner of the page; y grows
// downwards. A line's runs are in visual order, left to right.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/model/props.h"
#include "engine/model/story.h"

namespace engine::layout {

struct Glyph {
  std::uint32_t id = 0;   // glyph index in the run's font
  double x = 0;           // pen position of the glyph's origin, page coordinates
  double advance = 0;     // twips
  std::int32_t source = 0;  // story position of the character (cluster start) it draws
};

enum class RunKind { Text, Tab, ListLabel, Object, NoteReference };

struct GlyphRun {
  RunKind kind = RunKind::Text;
  std::string font_file;   // path of the font file ("" when the document embeds the font)
  std::shared_ptr<const std::string> font_data;  // the font file's bytes when the document embeds it
  int face_index = 0;      // face in a collection file
  double size_pt = 11;     // font size in points (after super/subscript scaling)
  std::uint32_t color = 0;  // 0xRRGGBB
  bool automatic_color = true;
  bool bold = false, italic = false;  // as requested; a synthesized style when the file lacks it
  model::Underline underline = model::Underline::None;
  bool strike = false, dstrike = false;
  bool inserted = false, deleted = false;  // revision marks the characters carry
  double x = 0, width = 0;  // extent on the line, page coordinates
  double baseline = 0;      // y of the baseline, page coordinates
  model::Span source;       // story positions the run draws ([start, end); a list label: empty at the paragraph's start)
  std::u16string text;      // the characters drawn (a tab: the leader characters, if any)
  std::vector<Glyph> glyphs;
};

struct LaidOutLine {
  model::Span source;     // [start, end) of the story; the last line of a paragraph includes its mark
  double x = 0, y = 0;    // top-left of the line box
  double width = 0;       // available width of the line box
  double height = 0;      // line pitch (including line spacing)
  double baseline = 0;    // y of the baseline, page coordinates
  int column = 0;         // 0-based column on the page
  int table_depth = 0;    // 0 outside tables
  std::vector<GlyphRun> runs;
};

struct LaidOutPage {
  int number = 1;          // 1-based
  double width = 12240, height = 15840;
  double margin_top = 1440, margin_bottom = 1440, margin_left = 1440, margin_right = 1440;
  // The main story's lines in story order; when drawn (glyphs), then the lines of the notes
  // shown on the page, whose sources are positions in their own stories.
  std::vector<LaidOutLine> lines;
  double footnote_height = 0;      // space reserved at the bottom for the notes referenced here
  double footnote_width = 0;       // the width they are set in
  std::vector<int> footnotes;      // the footnotes referenced here, in order (keys of Document::footnotes)
};

}  // namespace engine::layout
