// The walk through the other stories: after the main text's revisions, those of the footnotes,
// endnotes, headers, footers and text boxes, story after story. Element mode notes each
// insertion and deletion with its story named before the note and appends the element of that
// story around it; page mode appends the page where a note's reference, a header or a text
// box's shape stands, each page once.

#include <algorithm>
#include <string>
#include <vector>

#include "result/result.h"
#include "run/run_state.h"
#include "run/skip.h"
#include "selection/selection.h"

namespace run {

namespace {

// A story with revisions, as the walk visits it.
struct StoryToWalk {
  std::string name;
  std::int32_t page = 0;
  std::vector<host::Revision> revisions;
};

// The pages the search range spans; a story belongs to it when its page lies among them.
void SearchRangePages(RunState& s, std::int32_t& first, std::int32_t& last) {
  Do([&] {
    const host::Document work = s.refd(s.workName);
    const std::int32_t start = s.searchRange.Start();
    const std::int32_t end = std::max(start, s.searchRange.End() - 1);
    first = work.Range({.Start = start, .End = start}).Information(host::wdActiveEndPageNumber);
    last = work.Range({.Start = end, .End = end}).Information(host::wdActiveEndPageNumber);
  });
}

// The stories of `doc` other than the main text that hold revisions and stand on a page, in
// story order, with that page; with `scoped`, only those whose page lies in the search range.
std::vector<StoryToWalk> StoriesWithRevisions(RunState& s, const host::Document& doc, bool scoped) {
  std::vector<host::Range> stories;
  Do([&] { stories = doc.StoryRanges().Enumerate(); });
  std::int32_t first = 0, last = 0;
  if (scoped && stories.size() > 1) SearchRangePages(s, first, last);
  std::vector<StoryToWalk> out;
  std::int32_t footnotes = 0, endnotes = 0, text_boxes = 0;
  for (std::size_t i = 1; i < stories.size(); ++i) {
    std::int32_t type = host::wdMainTextStory;
    Do([&] { type = stories[i].StoryType(); });
    const std::int32_t number = type == host::wdFootnotesStory  ? ++footnotes
                                : type == host::wdEndnotesStory  ? ++endnotes
                                : type == host::wdTextFrameStory ? ++text_boxes
                                                                 : 0;
    StoryToWalk story;
    Do([&] { story.revisions = stories[i].Revisions().Enumerate(); });
    if (story.revisions.empty()) continue;
    Do([&] { story.page = stories[i].Information(host::wdActiveEndPageNumber); });
    // A header or footer that no page shows has no changes a reader sees.
    if (story.page <= 0 || (scoped && (story.page < first || story.page > last))) continue;
    story.name = result::StoryName(type, number, story.page);
    out.push_back(std::move(story));
  }
  return out;
}

bool Kept(RunState& s, const host::Revision& rev) {
  return s.filter.Empty() || Test([&] { return s.filter.Keeps(rev); });
}

// Page mode: the story's page, unless the walk has appended it already.
void CollectStoryPage(RunState& s, const StoryToWalk& story) {
  if (std::find(s.pagesCollected.begin(), s.pagesCollected.end(), story.page) != s.pagesCollected.end())
    return;
  if (std::none_of(story.revisions.begin(), story.revisions.end(), [&](const host::Revision& r) { return Kept(s, r); }))
    return;
  s.pagesCollected.push_back(story.page);
  std::int32_t page = story.page;
  Do([&] { selection::SelectPage(s.refwa, s.refd, s.workName, page, s.nPages); });
  if (Test([&] { return s.refwa.Selection().Start() != s.refwa.Selection().End(); })) AppendElement(s);
  Do([&] { s.refwa.Selection().Collapse(host::wdCollapseEnd); });
}

// Element mode: each revision counted; an insertion's or deletion's note, then the element
// around it (one per revision), or the element once after the notes of all its revisions
// (several per element).
void CollectStoryElements(RunState& s, const StoryToWalk& story) {
  const bool several = s.Options().SeveralPerElement();
  struct Found {
    host::Revision rev;
    host::Range element;
    std::int32_t start = -1, end = -1;
    bool noted = false;
  };
  std::vector<Found> found;
  for (const host::Revision& rev : story.revisions) {
    if (!Kept(s, rev)) continue;
    Found f{rev, {}, -1, -1, Test([&] { return host::IsInsertionOrDeletion(rev.Type()); })};
    Do([&] {
      f.element = selection::StoryElement(rev.Range(), s.Options());
      f.start = f.element.Start();
      f.end = f.element.End();
    });
    found.push_back(std::move(f));
  }
  for (std::size_t i = 0; i < found.size(); ++i) {
    const Found& f = found[i];
    s.nFound = s.nFound + 1;
    if (f.noted) Do([&] { result::AppendStoryRevisionNote(s.Refs(), f.rev, story.name, story.page); });
    const bool last_of_element =
        i + 1 == found.size() || found[i + 1].start != f.start || found[i + 1].end != f.end;
    if (f.element.IsNothing() || (several ? !last_of_element : !f.noted)) continue;
    AppendElement(s, f.element);
  }
}

}  // namespace

bool StoriesHoldRevisions(RunState& s, const host::Document& doc, bool scoped) {
  return !StoriesWithRevisions(s, doc, scoped).empty();
}

void StoryWalk(RunState& s) {
  host::Document work;
  Do([&] { work = s.refd(s.workName); });
  for (const StoryToWalk& story : StoriesWithRevisions(s, work, true)) {
    if (s.Options().Pages()) CollectStoryPage(s, story);
    else CollectStoryElements(s, story);
  }
}

}  // namespace run
