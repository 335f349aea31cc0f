/*
 * Turns comments into labelled paragraphs and appends them to the accumulator in a single opening.
 */
#include "result/result.h"

namespace result {

std::string CommentText(const host::CommentInfo& c) {
  std::string who = c.Author;
  const std::string date = RevisionDateText(c.Date);
  // Without a date the comma goes too: author Ann gives "Comment (Ann): text".
  if (!date.empty()) who += ", " + date;
  return std::string(c.Reply ? "Reply" : "Comment") + " (" + who + "): " + c.Text;
}

void AppendComments(const accumulator::Refs& refs, const std::vector<host::CommentInfo>& comments) {
  if (comments.empty()) return;
  std::string text;
  for (const host::CommentInfo& c : comments) text += CommentText(c) + "\r";
  accumulator::OpenAccumulator(refs);
  accumulator::WhileOpen(refs, [&] {
    host::Selection sel = refs.refwa.Selection();
    sel.InsertAfter(text);
    // Revision notes are bold and underlined; these calls come after the insertion because they
    // act on the selection, which by then takes in the new text.
    sel.Font().SetBold(false);
    sel.Font().SetUnderline(host::wdUnderlineNone);
    sel.Font().SetStrikeThrough(false);
    sel.Font().SetSize(kCommentPoints);
  });
  accumulator::CloseAccumulator(refs);
}

}  // namespace result
