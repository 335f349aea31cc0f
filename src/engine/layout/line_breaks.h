#pragma once
// Where a paragraph's text may break a line. Text made of letters, digits, plain spaces and the
// common punctuation (and ending in a paragraph or cell mark) is read by a few rules of the
// line breaking algorithm that cover those classes alone; any other text goes to ICU's line
// iterator. Both give the same opportunities. Internal to src/engine/layout.

#include <string_view>
#include <vector>

namespace engine::layout {

// Sets out[k] to 1 where a line may start at character k (the text's start and end always),
// else 0; `out` has one entry more than the text.
void BreakOpportunities(std::u16string_view text, std::vector<char>& out);
// The same from the rules alone; false (and `out` unusable) when the text holds a character
// outside their classes.
bool PlainBreakOpportunities(std::u16string_view text, std::vector<char>& out);
// The same from ICU's line iterator alone (English rules).
std::vector<char> IcuBreakOpportunities(std::u16string_view text);

}  // namespace engine::layout
