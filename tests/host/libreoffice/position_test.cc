// Places of the office's text (paragraph, offset) as positions of the snapshot's main story:
// paragraphs of table cells and row ends count as the engine counts them.

#include "host/libreoffice/position.h"

#include <gtest/gtest.h>

#include "engine/model/testing/fixture.h"
#include "engine/model/text.h"

namespace {

using host::libreoffice::EnginePosition;
using host::libreoffice::TextPlace;

struct Case {
  const char* name;
  TextPlace place;
  const char* text_after;  // the snapshot's text from the position, a few characters
};

TEST(EnginePosition, CountsParagraphsCellsAndRowEnds) {
  const auto doc = engine::model::ParseFixture("Alpha¶[Tone¤two¤¦three¤four¤¦]After [+Bob:new] text¶");
  const Case cases[] = {
      {"start", {0, 0, true}, "Alpha"},
      {"inside the first paragraph", {0, 2, true}, "pha"},
      {"first cell", {1, 0, true}, "one"},
      {"second cell, inside", {2, 1, true}, "wo"},
      {"second row, first cell (the first row's end counted)", {4, 0, true}, "three"},
      {"second row, second cell", {5, 2, true}, "ur"},
      {"after the table (the second row's end counted)", {7, 6, true}, "new"},
      {"an offset past the paragraph stops at its mark", {0, 99, true}, "\r"},
      {"outside the main text", {3, 2, false}, "Alpha"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto pos = EnginePosition(doc, c.place);
    const std::u16string want = engine::model::Utf8ToUtf16(c.text_after);
    EXPECT_EQ(doc.main.Text(pos, pos + static_cast<engine::model::Pos>(want.size())), want);
  }
  // A paragraph beyond the last: the final paragraph mark.
  EXPECT_EQ(EnginePosition(doc, {.paragraph = 40, .offset = 0}), doc.main.Length() - 1);
}

}  // namespace
