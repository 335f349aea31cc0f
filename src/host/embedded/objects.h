#pragma once
// How the embedded host's objects make one another: each object lives in the file of its host
// concept and is reached from the others only through these makers. Private to
// src/host/embedded.

#include <functional>
#include <memory>
#include <optional>

#include "host/embedded/state.h"

namespace host::embedded {

// application.cc: the application object holds the host weakly; the table of running objects.
host::Application MakeApplication(std::weak_ptr<EmbeddedHost::Impl> host);
std::unique_ptr<ObjectTable> MakeObjectTable(std::function<host::Application()> application);

// document.cc
host::Document MakeDocument(HostPtr host, DocPtr doc);
host::Documents MakeDocuments(HostPtr host);

// range.cc: a range over new live bounds; `of_selection` when it is the selection's Range.
host::Range MakeRange(HostPtr host, DocPtr doc, Pos start, Pos end, bool of_selection = false);
// The comments anchored on characters of [s.start, s.end) of `story`, in the order their anchors
// start, each once.
std::vector<CommentInfo> CommentsIn(const engine::model::Document& doc, const Story& story, Span s);
// The live bounds behind a range this host made, and whether it came from the selection; none
// for Nothing or a range of another host.
struct RangeAnchor {
  Anchor anchor;
  bool of_selection = false;
};
std::optional<RangeAnchor> AnchorOf(const host::Range& range);

// stories.cc: a range of a story other than the main text (its bounds stand still), and the
// document's story ranges.
host::Range MakeStoryRange(HostPtr host, DocPtr doc, StoryKey story, Pos start, Pos end);
host::StoryRanges MakeStoryRanges(HostPtr host, DocPtr doc);
std::optional<RangeAnchor> StoryAnchorOf(const host::Range& range);
// The page of a note's reference or a text box's shape, or the first page a header or footer
// stands on; 0 for none.
std::int32_t StoryPage(EmbeddedHost::Impl& host, Doc& doc, const StoryKey& key);
// Widens `b` in the story to whole units holding its start and its last character; returns
// the characters gained.
std::int32_t ExpandBounds(EmbeddedHost::Impl& host, Doc& doc, const StoryKey& key, Bounds& b, std::int32_t unit);

// selection.cc
host::Selection MakeSelection(HostPtr host, DocPtr doc);

// revision.cc: a revision over `span` (which a listed revision starts), and those overlapping
// a stretch.
host::Revision MakeRevision(HostPtr host, DocPtr doc, Span span, StoryKey story = {});
host::Revisions MakeRevisions(Anchor anchor);

// formatting.cc
host::Font MakeFont(Anchor anchor);
host::ParagraphFormat MakeParagraphFormat(Anchor anchor);
host::Borders MakeBorders(Anchor anchor);

// autotext.cc
host::Template MakeTemplate(HostPtr host);

// window.cc, options.cc
host::Window MakeWindow(DocPtr doc);
host::Options MakeOptions(HostPtr host);

}  // namespace host::embedded
