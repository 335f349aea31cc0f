#pragma once
// The result document's content: the boxed summary heading, the note written for each
// revision, and the revision display settings applied before anything is copied.

#include <ctime>
#include <string>
#include <vector>

#include "accumulator/accumulator.h"
#include "host/host.h"
#include "ui/clock.h"

namespace result {

// Dates and times as the user's regional settings write them (the C library's LC_TIME).
std::string ShortDate(const std::tm& t);  // strftime %x
std::string TimeOfDay(const std::tm& t);  // strftime %X
// The general date: short date, a space and the time of day; the date alone at midnight.
std::string GeneralDate(const std::tm& t);
// A revision's date in the general format; empty for a revision without a date. A date with a
// numeric zone offset is shown in the local time (TZ) of that instant; others as written.
std::string RevisionDateText(const std::optional<host::DateTime>& date);

// The heading text: the source's full name, a paragraph end, and the preparation line.
std::string SummaryHeadingText(const std::string& srcFullName, const std::tm& now);

// Stores the heading (the source's full name and when the summary was prepared) as the first
// content of AccumulatorEntry. Expects no AccumulatorEntry and the working copy active; leaves
// the working copy active with its selection as before.
void StartSummary(const accumulator::Refs& refs, const std::string& srcFullName, ui::Clock& clock);

// Appends the note "Page N   Author   Date" for `rev`, bold and underlined, to the accumulator.
// Collapses the working copy's selection to its start (the page is read there).
void AppendRevisionNote(const accumulator::Refs& refs, const host::Revision& rev);

// How a note names the story its revision lies in: "Footnote 3", "Endnote 1" (`number`, the
// note's place among the document's footnotes or endnotes), "Header (page 2)", "Footer (page 1)"
// (`page`, the first page it stands on), "Text box 2" (its place among the text boxes).
std::string StoryName(std::int32_t story_type, std::int32_t number, std::int32_t page);
// Appends "Story: Page N   Author   Date" for `rev`, a revision of a story other than the main
// text, in the form of AppendRevisionNote's note; N is `page`, where the note's reference or the
// header stands. The selection is left as it was.
void AppendStoryRevisionNote(const accumulator::Refs& refs, const host::Revision& rev, const std::string& story_name,
                             std::int32_t page);

// "Comment (Author, Date): text", or "Reply (...)" for a reply; the date in the general format.
std::string CommentText(const host::CommentInfo& comment);
// Appends one paragraph per comment to the accumulator, in small plain type (not bold, not
// underlined), so that they stand apart from the notes and the copied text. Nothing for none.
void AppendComments(const accumulator::Refs& refs, const std::vector<host::CommentInfo>& comments);
inline constexpr float kCommentPoints = 9;

// Tracking off, revisions shown and printed, paragraph marks and spaces shown, field results
// shown, and a fixed mark and colour for each kind of revision; then repaginates. Acts on the
// active document and window and on the application's options.
void ApplyRevisionViewSettings(const host::Application& refwa);

}  // namespace result
