// A story as OpenDocument text, block by block: paragraphs and headings, lists, and the page
// styles the body's sections start.
#include "engine/odf/write_text.h"

#include <algorithm>

#include "engine/odf/read_styles.h"
#include "engine/odf/write_text_impl.h"

namespace engine::odf {

// Writes one story by walking its marks, the characters that end paragraphs, cells and rows, and
// taking the text between them. The constructor collects the marks and, for the body, the sections
// whose page styles will be needed; Write then runs Blocks over the marks, which sends deeper ones
// to Table and the others to Paragraph. All of them append to one string in document order, and
// the pending page style, the last list and open revisions carry over from one paragraph to the
// next. Write moves the string out, so a writer serves for one call.
StoryOut::StoryOut(TextOut& out, const Story& story, bool main, bool note)
    : out_(out), story_(story), main_(main), note_(note) {
  const Pos n = story.Length();
  story.ForEachRun(0, n, [&](Pos start, std::u16string_view text, const Attributes& a) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      if ((text[i] != kParagraphMark && text[i] != kCellOrRowMark) || !a.mark) continue;
      // The mark keeps a pointer to the run's attributes, so the story must stay unchanged while
      // this writer is in use.
      marks_.push_back({start + static_cast<Pos>(i), &a, a.mark->kind, a.mark->table_depth});
    }
  });
  if (main_ && out_.masters)
    for (const Mark& m : marks_)
      if (m.depth == 0 && m.a->mark->para && m.a->mark->para->section) sections_.push_back(m.a->mark->para->section.get());
  if (!sections_.empty()) pending_master_ = MasterOf(sections_.front());
}

std::string StoryOut::Write() {
  Blocks(0, marks_.size(), 0);
  return std::move(xml_);
}

std::string StoryOut::MasterOf(const SectionProps* s) const {
  // Needs the masters map: callers get here only with a section from sections_, which stays empty
  // without the map.
  auto it = out_.masters->find(s);
  return it == out_.masters->end() ? std::string() : it->second;
}

void StoryOut::Blocks(std::size_t b, std::size_t e, int depth) {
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
    // Tells Paragraph whether a change on this mark has a following paragraph at the same depth
    // and in the same range to run on into.
    const bool next_paragraph =
        marks_[k].kind == MarkKind::Paragraph && k + 1 < e && marks_[k + 1].depth == depth && marks_[k + 1].kind != MarkKind::Row;
    Paragraph(i, k, depth, next_paragraph);
    i = k + 1;
  }
}

const CharProps* StoryOut::MarkText(const Attributes& mark, Pos from, Pos to) const {
  if (!mark.props || *mark.props == CharProps()) return nullptr;
  bool fits = true;
  story_.ForEachRun(from, to, [&](Pos, std::u16string_view, const Attributes& a) {
    static const CharProps kNone;
    const CharProps& run = a.props ? *a.props : kNone;
    // The mark's formatting fits a run only if laying it underneath adds nothing: a bold mark does
    // not fit a run that leaves bold unstated. With no runs in between, nothing disagrees and the
    // formatting is used.
    if (fits && !(MergeChar(*mark.props, run) == run)) fits = false;
  });
  return fits ? mark.props.get() : nullptr;
}

std::string StoryOut::ParaStyle(const Attributes& mark, const std::string& master, const CharProps* text) {
  static const ParaProps kNone;
  const ParaProps& p = mark.mark && mark.mark->para ? *mark.mark->para : kNone;
  return out_.styles.Paragraph(p, master, text);
}

void StoryOut::Paragraph(std::size_t i, std::size_t k, int depth, bool next_paragraph) {
  const Mark& end = marks_[k];
  const Attributes& ma = *end.a;
  static const ParaProps kNone;
  // ma.mark needs no null check here, as the constructor records only runs that have one.
  const ParaProps& para = ma.mark->para ? *ma.mark->para : kNone;
  std::string master;
  // Taken and cleared at once, so a single paragraph starts the page style. Paragraphs in tables
  // leave it pending for the next one at depth 0.
  if (main_ && depth == 0 && !pending_master_.empty()) master = std::exchange(pending_master_, std::string());
  const std::string style = out_.styles.Paragraph(para, master, MarkText(ma, StartOf(i), end.pos));
  // Outline levels count from 0 in the model and from 1 in the output: 0 becomes level 1, 8
  // becomes level 9, and 9 or more is a plain paragraph.
  const bool heading = para.outline_level && *para.outline_level < 9;
  // The list elements must be opened before the paragraph's own tag, and the count is kept to
  // close as many after it.
  const int lists = OpenLists(para, depth);
  const char* tag = heading ? "text:h" : "text:p";
  xml_ += std::string("<") + tag;
  if (!style.empty()) xml_ += " text:style-name=\"" + Esc(style) + "\"";
  if (heading) xml_ += " text:outline-level=\"" + std::to_string(*para.outline_level + 1) + "\"";
  xml_ += ">";

  InlineOut in(out_, xml_);
  const Pos start = StartOf(i);
  const bool tracking = out_.changes != nullptr;
  const std::string paragraph_change = tracking ? OpenParagraphChange(in, end, start) : std::string();
  bool first_char = true;
  story_.ForEachRun(start, end.pos, [&](Pos pos, std::u16string_view text, const Attributes& a) {
    const bool own_ref = note_ && pos == 0 && first_char;
    first_char = false;
    if (!tracking) {
      // Without tracking, deleted text is left out and inserted text is written like any other.
      if (!a.deletion) in.Run(text, a, own_ref);
    } else if (a.deletion) {
      DeletedRun(in, pos, text, a, own_ref);
    } else {
      TrackedRun(in, text, a, own_ref);
    }
  });
  EndDeletion();
  if (tracking) CloseParagraphMark(in, ma, next_paragraph, paragraph_change);
  in.CloseAll();
  xml_ += std::string("</") + tag + ">";
  for (int l = 0; l < lists; ++l) xml_ += "</text:list-item></text:list>";
  // A section's properties sit on its last paragraph, so the next section's page style becomes due
  // here. With sections A and B, the first paragraph takes A's, and the one after A's last takes
  // B's.
  if (main_ && depth == 0 && para.section) {
    auto it = std::find(sections_.begin(), sections_.end(), para.section.get());
    if (it != sections_.end() && it + 1 != sections_.end()) pending_master_ = MasterOf(*(it + 1));
  }
}

int StoryOut::OpenLists(const ParaProps& para, int depth) {
  if (!para.numbering || para.numbering->num_id <= 0) {
    // A plain paragraph in the main flow ends the run of numbering; one inside a table cell does
    // not.
    if (depth == 0) last_list_ = 0;
    return 0;
  }
  const std::string list = out_.styles.List(para.numbering->num_id, out_.doc.defs->numbering);
  // Level 2 opens three nested lists, and levels outside 0 to 8 are clamped, giving one to nine.
  const int lists = std::clamp(para.numbering->level, 0, 8) + 1;
  // Each paragraph opens and closes its own lists, so numbering carries on only through this
  // attribute, set when the last numbered paragraph used the same num_id.
  const bool cont = last_list_ == para.numbering->num_id;
  for (int l = 0; l < lists; ++l) {
    xml_ += "<text:list";
    if (l == 0) xml_ += " text:style-name=\"" + Esc(list) + "\"" + (cont ? " text:continue-numbering=\"true\"" : "");
    xml_ += "><text:list-item>";
  }
  last_list_ = para.numbering->num_id;
  return lists;
}

std::string WriteStory(TextOut& out, const Story& story, bool main, bool note) {
  return StoryOut(out, story, main, note).Write();
}

}  // namespace engine::odf
