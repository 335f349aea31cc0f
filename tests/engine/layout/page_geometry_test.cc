// Page geometry from hostile sections: sizes, margins, gutters, column widths and spaces near
// the limits of the integers they are held in. The layout must not overflow (the sanitizer
// build stops on it) and must still give every position a page and a line in order.

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>

#include "engine/layout/text_layout.h"
#include "support/layout_fixture.h"

namespace engine::layout {
namespace {

using model::Pos;

// Adding two of these, or negating kMin (2147483648, one past kMax), leaves the range of a 32-bit
// int.
constexpr int kMax = INT_MAX;
constexpr int kMin = INT_MIN;

// `edit` runs on a default SectionProps, so what a case leaves unset keeps its default. `name`
// becomes part of the test's name, so it must be unique and hold only letters and digits.
struct Case {
  const char* name;
  std::function<void(model::SectionProps&)> edit;
};

const Case kCases[] = {
    {"HugePage", [](model::SectionProps& s) { s.page_width = s.page_height = kMax; }},
    {"HugeMargins",
     [](model::SectionProps& s) {
       s.margin_top = s.margin_bottom = s.margin_left = s.margin_right = kMax;
       s.margin_header = s.margin_footer = s.margin_gutter = kMax;
     }},
    {"NegativeMargins",
     [](model::SectionProps& s) {
       // Page less both side margins is 2147483647 + 2 * 2147483648 = 6442450943 here, about three
       // times what an int holds.
       s.page_width = s.page_height = kMax;
       s.margin_top = s.margin_bottom = s.margin_left = s.margin_right = kMin;
       s.margin_header = s.margin_footer = s.margin_gutter = kMin;
     }},
    {"NegativePage", [](model::SectionProps& s) { s.page_width = s.page_height = kMin; }},
    {"HugeColumnSpace",
     [](model::SectionProps& s) {
       s.page_width = kMax;
       s.columns = 3;
       s.column_space = kMax;
     }},
    {"HugeColumnWidths",
     [](model::SectionProps& s) {
       s.columns = 3;
       // One width for each of the three columns; with the two gaps between them they add up to
       // five times kMax.
       s.column_widths = {kMax, kMax, kMax};
       s.column_space = kMax;
     }},
    {"NegativeColumnWidths",
     [](model::SectionProps& s) {
       s.columns = 2;
       s.column_widths = {kMin, kMin};
       s.column_space = kMin;
     }},
    {"ManyColumns", [](model::SectionProps& s) { s.columns = kMax; }},
    {"ManyColumnsWithNegativeSpace",
     [](model::SectionProps& s) {
       // The gaps alone come to about -4.6e18, which 64 bits hold and 32 do not.
       s.columns = kMax;
       s.column_space = kMin;
     }},
};

class PageGeometry : public testing::TestWithParam<Case> {};

TEST_P(PageGeometry, LaysOutWithoutOverflow) {
  model::Document doc = test_support::CalibriFixture(
      "A first paragraph with a few words in it.¶" + test_support::Repeat("More text to fill a line or two. ", 40) +
      "¶Last.¶");
  // The last character is the mark of the third and last paragraph. A section sits on the mark
  // that ends it, so this one covers the whole text.
  const Pos mark = doc.main.Length() - 1;
  // Works on copies, from the paragraph's properties up to the attributes, so anything else
  // sharing the old ones stays unchanged.
  doc.main.MapAttrs(mark, mark + 1, [&](const model::AttrPtr& a) {
    auto para = std::make_shared<model::ParaProps>(a->mark && a->mark->para ? *a->mark->para : model::ParaProps{});
    auto section = std::make_shared<model::SectionProps>();
    GetParam().edit(*section);
    para->section = section;
    auto mark_props = std::make_shared<model::MarkProps>(*a->mark);
    mark_props->para = para;
    auto out = std::make_shared<model::Attributes>(*a);
    out->mark = mark_props;
    return model::AttrPtr(out);
  });
  TextLayout layout;
  layout.Rebuild(doc);
  const std::int32_t pages = layout.PageCount();
  ASSERT_GE(pages, 1);
  std::int32_t last_page = 1;
  // Pages may be skipped but never go back from one position to the next, and the line found for p
  // must contain it (its end is exclusive, so an empty span fails).
  for (Pos p = 0; p < doc.main.Length(); ++p) {
    const std::int32_t page = layout.PageOf(p);
    ASSERT_GE(page, last_page) << p;
    ASSERT_LE(page, pages) << p;
    const model::Span line = layout.LineAt(p);
    ASSERT_LE(line.start, p);
    ASSERT_GT(line.end, p);
    last_page = page;
  }
}

INSTANTIATE_TEST_SUITE_P(Sections, PageGeometry, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine::layout
