// Notes: the room a footnote takes at the foot of the page of its reference, and the endnotes,
// which Word sets after the document's last paragraph (LibreOffice gives them pages of their own).
#include "engine/layout/page_state.h"

#include <algorithm>
#include <cmath>

#include "engine/model/text.h"

namespace engine::layout {

namespace {

// A note's story laid out on its own, on a page as wide as `width` and taller than any note:
// its lines from the top, each with its advance down to the next line (the last: its height).
struct NoteLayout {
  std::vector<LaidOutLine> lines;
  std::vector<double> advances;
};

NoteLayout LayOutNote(const model::Document& doc, std::u16string label, const model::Story& story, double width,
                      bool glyphs, const std::shared_ptr<FontCache>& fonts) {
  NoteLayout out;
  for (const auto& pg : LayOutAlone(doc, story, width, {.glyphs = glyphs, .note_label = std::move(label), .fonts = fonts})) {
    std::vector<const LaidOutLine*> lines;
    for (const auto& ln : pg.lines) lines.push_back(&ln);
    std::stable_sort(lines.begin(), lines.end(), [](const LaidOutLine* a, const LaidOutLine* b) { return a->y < b->y; });
    for (std::size_t i = 0; i < lines.size(); ++i) {
      out.advances.push_back(i + 1 < lines.size() ? std::max(0.0, lines[i + 1]->y - lines[i]->y) : lines[i]->height);
      if (glyphs) out.lines.push_back(*lines[i]);
    }
  }
  return out;
}

// Moves a laid-out line, its runs and glyphs so that its top-left corner stands at (x, y).
LaidOutLine MovedTo(LaidOutLine ln, double x, double y) {
  const double dx = x - ln.x, dy = y - ln.y;
  ln.x = x;
  ln.y = y;
  ln.baseline += dy;
  for (auto& run : ln.runs) {
    run.x += dx;
    run.baseline += dy;
    for (auto& g : run.glyphs) g.x += dx;
  }
  return ln;
}

}  // namespace

std::u16string TextLayout::Impl::NoteLabel(const model::NoteRef& note) const {
  const auto& numbers = note_numbers_[note.endnote ? 1 : 0];
  auto it = numbers.find(note.id);
  int n = it != numbers.end() ? it->second : static_cast<int>(numbers.size()) + 1;
  if (!note.endnote) return model::Utf8ToUtf16(std::to_string(n));
  static const std::pair<int, const char16_t*> kNumerals[] = {
      {1000, u"m"}, {900, u"cm"}, {500, u"d"}, {400, u"cd"}, {100, u"c"}, {90, u"xc"}, {50, u"l"},
      {40, u"xl"},  {10, u"x"},   {9, u"ix"},  {5, u"v"},    {4, u"iv"},  {1, u"i"}};
  std::u16string out;
  for (const auto& [value, numeral] : kNumerals)
    for (; n >= value; n -= value) out += numeral;
  return out;
}

double TextLayout::Impl::NoteHeight(int id, double width) {
  auto it = note_heights_.find(id);
  if (it != note_heights_.end()) return it->second;
  double h = 0;
  auto st = doc_.footnotes.find(id);
  if (st != doc_.footnotes.end() && st->second.Length() > 0)
    for (double a : LayOutNote(doc_, NoteLabel({.endnote = false, .id = id}), st->second, width, false, fonts_).advances) h += a;
  note_heights_[id] = h;
  return h;
}

void TextLayout::Impl::PlaceEndnotes(PageState& ps) {
  bool first = true;
  for (int id : endnote_order_) {
    auto st = doc_.endnotes.find(id);
    if (st == doc_.endnotes.end() || st->second.Length() == 0) continue;
    const NoteLayout note = LayOutNote(doc_, NoteLabel({.endnote = true, .id = id}), st->second, ps.ColW(), options_.glyphs, fonts_);
    for (std::size_t i = 0; i < note.advances.size(); ++i) {
      const double a = note.advances[i];
      // The separator stands above the first note, and above the notes continued on a new page.
      if (first) ps.y += kNoteSeparator;
      first = false;
      if (ps.y + a > ps.Bottom() && !ps.page_empty) {
        ps.NextColumn(true);
        ps.y += kNoteSeparator;
      }
      if (options_.glyphs) pages_.back().lines.push_back(MovedTo(note.lines[i], ps.ColX() + note.lines[i].x, ps.y));
      ps.y += a;
      ps.page_empty = false;
    }
  }
}

void TextLayout::Impl::DrawFootnotes(std::size_t from_page, std::size_t to_page) {
  for (std::size_t k = from_page; k < to_page && k < pages_.size(); ++k) {
    LaidOutPage& pg = pages_[k];
    if (pg.footnotes.empty()) continue;
    // The notes fill the room kept for them at the foot of the page, under the separator.
    double y = pg.height - pg.margin_bottom - pg.footnote_height + kNoteSeparator;
    for (int id : pg.footnotes) {
      auto st = doc_.footnotes.find(id);
      if (st == doc_.footnotes.end() || st->second.Length() == 0) continue;
      const NoteLayout note = LayOutNote(doc_, NoteLabel({.endnote = false, .id = id}), st->second, pg.footnote_width, true, fonts_);
      for (std::size_t i = 0; i < note.lines.size(); ++i) {
        pg.lines.push_back(MovedTo(note.lines[i], pg.margin_left + note.lines[i].x, y));
        y += note.advances[i];
      }
    }
  }
}

}  // namespace engine::layout
