// Lengths as the property readers take them: a number of twips, or a number with a unit they
// know; anything else is no length, and the attribute that holds it is passed over.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/ooxml/docx_builder.h"
#include "engine/ooxml/docx_reader.h"
#include "engine/ooxml/read_props.h"

namespace {

using engine::model::Twips;

struct Case {
  const char* text;
  std::optional<Twips> twips;
};

const Case kCases[] = {
    {"720", 720},       {"-360", -360},     {"12.5", 13},       {"10pt", 200},   {"1in", 1440},
    {"2.54cm", 1440},   {"25.4mm", 1440},   {"1pc", 240},       {"1pi", 240},    {"720 ", 720},
    {"1683ttp", std::nullopt}, {"12px", std::nullopt}, {"3em", std::nullopt}, {"10 pt", std::nullopt},
    {"50%", std::nullopt},     {"pt", std::nullopt},   {"", std::nullopt},    {"1e12", std::nullopt},
};

TEST(Measure, UnitsItKnowsAndNoLengthForOthers) {
  for (const Case& c : kCases) EXPECT_EQ(engine::ooxml::Measure(c.text), c.twips) << '"' << c.text << '"';
}

TEST(Measure, AnIndentInAnUnknownUnitIsPassedOver) {
  auto r = engine::ooxml::ReadDocxBytes(
      test_docx::Docx("<w:p><w:pPr><w:ind w:left=\"1683ttp\" w:right=\"1cm\"/></w:pPr><w:r><w:t>a</w:t></w:r></w:p>"),
      "units.docx");
  ASSERT_TRUE(r.ok()) << r.error->ToString();
  const auto& ind = r.document->main.AttrsAt(r.document->main.NthParagraphEnd(0))->mark->para->ind;
  EXPECT_EQ(ind.left, std::nullopt);
  EXPECT_EQ(ind.right, 567);
}

}  // namespace
