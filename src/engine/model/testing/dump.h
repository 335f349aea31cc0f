#pragma once
// A textual dump of a document, what golden tests compare.
//
// The dump is the fixture notation of fixture.h in its canonical form, one paragraph to a
// line: for a document the notation can express, removing the line breaks gives a fixture that
// parses back to a document with the same dump (what the notation cannot express shows as
// "other", ◆, † or \u{XXXX}, which do not read back). In detail:
//   - a line break follows every paragraph, cell and row mark (¶ ¤ ¦), and every "[T" and "]"
//     of a table stands on a line of its own;
//   - a paragraph's properties come first on its line, as "{...}" with the keys of fixture.h in
//     this order: style align keepnext keeplines pagebreak nowidow border indent before after num
//     outline sect; properties the notation has no key for are shown as "{... other}" so that
//     a golden notices them;
//   - revision brackets are outermost, deletion over insertion over property change, then one
//     formatting bracket: [*..] [/..] [_..] when the run is only bold, only italic or only
//     single-underlined, else [^props:..] with the props in the order of fixture.h; a bracket
//     is closed at the end of every line and reopened on the next;
//   - a revision is written [+who@when:..], [+who:..] when undated, [+:..] with an empty author
//     (never the short [+..], so that a text holding ':' reads back unchanged);
//   - characters without a visible form appear as their marks (↡ ↵ →); other control
//     characters as \u{XXXX}; object characters as ◆ and note references as †; the characters
//     [ ] { } \ ¶ ¤ ¦ ↡ ↵ → in text are escaped with a backslash.
// Definitions (styles, numbering) are not dumped; DumpStyles lists the style ids.

#include <string>

#include "engine/model/document.h"

namespace engine::model {

// The main story.
std::string Dump(const Document& doc);
// Any story (an entry's content, a footnote).
std::string DumpStory(const Story& story);
// The ids of the document's styles, sorted, one a line.
std::string DumpStyles(const Document& doc);

}  // namespace engine::model
