#include "result/result.h"
#include "selection/selection_queries.h"

namespace result {

void AppendRevisionNote(const accumulator::Refs& refs, const host::Revision& rev) {
  const std::int32_t page = selection::CurrentPageNumber(refs.refwa);
  const std::string page_text = std::to_string(page);
  const std::string author = rev.Author();
  const std::string date = RevisionDateText(rev.Date());
  const std::string note = "Page " + page_text + "   " + author + "   " + date;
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

}  // namespace result
