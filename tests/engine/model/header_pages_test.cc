// The first page each header and footer stands on, by section, title page and even pages.

#include <gtest/gtest.h>

#include "engine/model/header_pages.h"
#include "engine/model/testing/fixture.h"
#include "engine/model/testing/stories.h"

namespace {

using namespace engine::model;

// Four paragraphs, one a page; the sections end at the marks `ends` names (the last one always),
// each naming the header references given for it.
struct Case {
  const char* name;
  std::vector<std::vector<HeaderFooterRef>> sections;  // the headers each section names
  std::vector<Pos> ends;                                // paragraphs (0-based) that end a section
  bool title_page_in_first;
  bool even_and_odd;
  std::map<std::string, std::pair<std::int32_t, std::string>> expected;
};

std::map<std::string, std::pair<std::int32_t, std::string>> Places(const Case& c) {
  Document doc = ParseFixture("a¶b¶c¶d¶");
  if (c.even_and_odd) doc.MutableDefs().settings.even_and_odd_headers = true;
  for (std::size_t s = 0; s < c.sections.size(); ++s) {
    const Pos mark = doc.main.NthParagraphEnd(c.ends[s]);
    EditSection(doc, mark, [&](SectionProps& sect) {
      sect.headers = c.sections[s];
      sect.title_page = s == 0 && c.title_page_in_first;
    });
    for (const auto& ref : c.sections[s]) doc.headers_footers[ref.part] = ParseFixtureStory("h¶");
  }
  std::map<std::string, std::pair<std::int32_t, std::string>> out;
  for (const auto& [part, place] : HeaderFooterFirstPages(doc, [&](Pos p) { return doc.main.ParagraphEndsBefore(p) + 1; }))
    out[part] = {place.page, place.kind};
  return out;
}

TEST(HeaderFooterFirstPages, ByTitlePageEvenPagesAndSections) {
  const Case cases[] = {
      {"default only", {{{"default", "h1"}}}, {3}, false, false, {{"h1", {1, "default"}}}},
      {"title page", {{{"first", "f"}, {"default", "d"}}}, {3}, true, false, {{"f", {1, "first"}}, {"d", {2, "default"}}}},
      {"first without a title page never shows", {{{"first", "f"}, {"default", "d"}}}, {3}, false, false,
       {{"d", {1, "default"}}}},
      {"even pages", {{{"even", "e"}, {"default", "d"}}}, {3}, false, true, {{"d", {1, "default"}}, {"e", {2, "even"}}}},
      {"even pages not asked for", {{{"even", "e"}, {"default", "d"}}}, {3}, false, false, {{"d", {1, "default"}}}},
      {"a later section's own, and one inherited", {{{"default", "d1"}}, {{"default", "d2"}}}, {1, 3}, false, false,
       {{"d1", {1, "default"}}, {"d2", {3, "default"}}}},
      {"a section naming none shows the previous one's", {{{"default", "d1"}}, {}}, {1, 3}, false, false,
       {{"d1", {1, "default"}}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Places(c), c.expected) << c.name;
}

}  // namespace
