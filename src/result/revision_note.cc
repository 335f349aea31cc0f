#include "result/result.h"
#include "selection/selection_queries.h"

namespace result {

namespace {

// "Page N   Author   Date", the page turned into text first, then the author read, then the date.
std::string NoteText(std::int32_t page, const host::Revision& rev) {
  const std::string page_text = std::to_string(page);
  const std::string author = rev.Author();
  const std::string date = RevisionDateText(rev.Date());
  std::string note = "Page " + page_text + "   " + author + "   " + date;
  // A deletion of text that another inserted: the insertion's note follows the deletion's, as
  // the notes of one element's revisions follow one another.
  for (const host::Authorship& ins : rev.CoveredInsertions())
    note += "Page " + page_text + "   " + ins.Author + "   " + RevisionDateText(ins.Date);
  return note;
}

// Appends `note` to the accumulator, bold, underlined and not struck through.
void AppendNote(const accumulator::Refs& refs, const std::string& note) {
  accumulator::OpenAccumulator(refs);
  accumulator::WhileOpen(refs, [&] {
    host::Selection sel = refs.refwa.Selection();
    sel.InsertAfter(note);
    sel.Font().SetBold(true);
    sel.Font().SetUnderline(host::True);
    sel.Font().SetStrikeThrough(false);
  });
  accumulator::CloseAccumulator(refs);
}

}  // namespace

void AppendRevisionNote(const accumulator::Refs& refs, const host::Revision& rev) {
  const std::int32_t page = selection::CurrentPageNumber(refs.refwa);
  AppendNote(refs, NoteText(page, rev));
}

std::string StoryName(std::int32_t story_type, std::int32_t number, std::int32_t page) {
  if (story_type == host::wdFootnotesStory) return "Footnote " + std::to_string(number);
  if (story_type == host::wdEndnotesStory) return "Endnote " + std::to_string(number);
  if (story_type == host::wdTextFrameStory) return "Text box " + std::to_string(number);
  const char* kind = host::IsFooterStory(story_type) ? "Footer" : "Header";
  return std::string(kind) + " (page " + std::to_string(page) + ")";
}

void AppendStoryRevisionNote(const accumulator::Refs& refs, const host::Revision& rev, const std::string& story_name,
                             std::int32_t page) {
  AppendNote(refs, story_name + ": " + NoteText(page, rev));
}

}  // namespace result
