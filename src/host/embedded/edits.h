#pragma once
// Edits of an open document's main story; every live bound moves along with them. Private to
// src/host/embedded.

#include <string>

#include "host/embedded/state.h"

namespace host::embedded {

// --- Replacing and plain text (edits.cc) --------------------------------------------------------

// Replaces [start, end) of the main story with `piece`, keeping a final paragraph mark, and
// moves every live bound. Returns where the piece now lies.
Span Replace(Doc& doc, Pos start, Pos end, const Story& piece);
// Plain text as inserted at `at`: the formatting of the character before it in its paragraph,
// or of the paragraph mark at a paragraph's start; "\r" makes paragraph marks like the
// paragraph's own.
Story PlainText(const Doc& doc, Pos at, const std::string& utf8);
// Inserts plain text before `at` (the final mark stays last); returns the span of the text.
Span InsertText(Doc& doc, Pos at, const std::string& utf8);
// Deletes [start, end) except the final mark (a collapsed range deletes the next character).
void DeleteRange(Doc& doc, Pos start, Pos end);
// The text of [start, end) as Range.Text gives it.
std::string TextOf(const Doc& doc, Pos start, Pos end);
std::string TextOf(const Story& story, Pos start, Pos end);
// True when the story's last character is a paragraph mark outside any table.
bool EndsWithBodyParagraphMark(const Story& s);

// --- Rich copies (copies.cc) --------------------------------------------------------------------

// The content of [start, end) as an entry keeps it; rows whose end-of-row mark lies outside
// become paragraphs.
engine::model::Document Capture(const Doc& doc, Pos start, Pos end);
// The same for [start, end) of any story; a note's own mark becomes its number.
engine::model::Document CaptureStory(const Doc& doc, const StoryKey& key, Pos start, Pos end);
// Inserts an entry's content over [start, end); adds the styles the document lacks.
Span InsertEntry(Doc& doc, Pos start, Pos end, const engine::model::Document& content);

}  // namespace host::embedded
