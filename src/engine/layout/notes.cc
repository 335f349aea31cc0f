// Notes: the room a footnote takes at the foot of the page of its reference, and the endnotes,
// which Word sets after the document's last paragraph (LibreOffice gives them pages of their own).
#include "engine/layout/page_state.h"

#include <algorithm>
#include <cmath>

namespace engine::layout {

namespace {

// A note's story laid out on its own, on a page as wide as `width` and taller than any note:
// the advance of each line, the space down to the next line included.
std::vector<double> NoteLineAdvances(const model::Document& doc, const model::Story& story, double width) {
  model::Document note;
  note.defs = doc.defs;
  note.main = story;
  auto sect = std::make_shared<model::SectionProps>();
  sect->page_width = static_cast<model::Twips>(std::lround(width));
  sect->page_height = 31680;
  sect->margin_left = sect->margin_right = sect->margin_top = sect->margin_bottom = sect->margin_gutter = 0;
  const Pos last = note.main.Length() - 1;
  if (note.main.AttrsAt(last)->mark) {
    note.main.MapAttrs(last, last + 1, [&](const model::AttrPtr& attrs) {
      auto para = std::make_shared<model::ParaProps>(attrs->mark->para ? *attrs->mark->para : model::ParaProps{});
      para->section = sect;
      auto mark = std::make_shared<model::MarkProps>(*attrs->mark);
      mark->para = para;
      auto out = std::make_shared<model::Attributes>(*attrs);
      out->mark = mark;
      return model::AttrPtr(out);
    });
  }
  TextLayout sub;
  sub.Rebuild(note);
  std::vector<double> advances;
  for (const auto& pg : sub.Pages()) {
    std::vector<const LaidOutLine*> lines;
    for (const auto& ln : pg.lines) lines.push_back(&ln);
    std::stable_sort(lines.begin(), lines.end(), [](const LaidOutLine* a, const LaidOutLine* b) { return a->y < b->y; });
    for (std::size_t i = 0; i < lines.size(); ++i)
      advances.push_back(i + 1 < lines.size() ? std::max(0.0, lines[i + 1]->y - lines[i]->y) : lines[i]->height);
  }
  return advances;
}

}  // namespace

double TextLayout::Impl::NoteHeight(int id, double width) {
  auto it = note_heights_.find(id);
  if (it != note_heights_.end()) return it->second;
  double h = 0;
  auto st = doc_.footnotes.find(id);
  if (st != doc_.footnotes.end() && st->second.Length() > 0)
    for (double a : NoteLineAdvances(doc_, st->second, width)) h += a;
  note_heights_[id] = h;
  return h;
}

void TextLayout::Impl::PlaceEndnotes(PageState& ps) {
  // The endnotes referenced from the body, in the order of their references.
  std::vector<int> ids;
  for (const RunRef& run : runs_) {
    const model::NoteRef* ref = run.attrs->note.get();
    if (!ref || !ref->endnote || std::find(ids.begin(), ids.end(), ref->id) != ids.end()) continue;
    if (run.text.find(model::kNoteReference) != std::u16string_view::npos) ids.push_back(ref->id);
  }
  bool first = true;
  for (int id : ids) {
    auto st = doc_.endnotes.find(id);
    if (st == doc_.endnotes.end() || st->second.Length() == 0) continue;
    for (double a : NoteLineAdvances(doc_, st->second, ps.ColW())) {
      // The separator stands above the first note, and above the notes continued on a new page.
      if (first) ps.y += kNoteSeparator;
      first = false;
      if (ps.y + a > ps.Bottom() && !ps.page_empty) {
        ps.NextColumn(true);
        ps.y += kNoteSeparator;
      }
      ps.y += a;
      ps.page_empty = false;
    }
  }
}

}  // namespace engine::layout
