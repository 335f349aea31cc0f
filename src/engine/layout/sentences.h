#pragma once
// Sentence boundaries for the sentence unit: ICU's sentence break rules for the document's
// language, with the language's abbreviations ("Mr.", "e.g.", "Nr.") not ending a sentence.

#include <cstdint>
#include <string_view>
#include <vector>

namespace engine::layout {

// The sentence boundaries of `text`: offsets in UTF-16 code units, ascending, starting with 0
// and ending with text.size() (just {0} for empty text). Spaces after a sentence belong to it,
// and so does a paragraph mark (character 13) that closes it: a sentence never runs past one.
// `lang` is a BCP 47 tag as a document gives it ("en-US", "de-DE"); empty or unknown falls
// back to English rules. Iterators are built once per language and thread.
std::vector<std::int32_t> SentenceBoundaries(std::u16string_view text, std::string_view lang);

}  // namespace engine::layout
