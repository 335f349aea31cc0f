#pragma once
// A long story's top-level blocks written side by side: in ranges, each by a writer of its own
// on a thread of its own, the text handed on in order. What comes out is what one writer gives.

#include <functional>
#include <string>
#include <string_view>

#include "engine/ooxml/write_story.h"

namespace engine::ooxml {

// Writes the blocks of every mark of `prepared` (a writer over `state` that has seen its story
// through Prepare) on engine::Jobs() threads, hands their text to `out` in order and takes what
// the ranges noted (styles, numbering, prefixes, revision ids) into `state`. `part` and `kind`
// are the writer's. False, with nothing written and `state` as it was, for a short story, too
// few threads, or a story whose writing numbers anything but revisions in writing order
// (hyperlinks, objects, comments, the headers of a section inside it): then the writer writes
// it alone.
bool WriteRangesSideBySide(const StoryWriter& prepared, WriteState& state, std::string_view part, StoryKind kind,
                           const std::function<void(std::string&)>& out);

}  // namespace engine::ooxml
