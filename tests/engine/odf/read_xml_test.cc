// OpenDocument lengths: the units the reader knows, and no length (the attribute passed over)
// for a unit it does not.

#include <gtest/gtest.h>

#include <optional>

#include "engine/odf/read_xml.h"

namespace {

using engine::model::Twips;

struct Case {
  const char* text;
  std::optional<Twips> twips;
};

const Case kCases[] = {
    {"2.54cm", 1440}, {"25.4mm", 1440},         {"1in", 1440},           {"1inch", 1440},        {"12pt", 240},
    {"1pc", 240},     {"10px", 150},            {"-0.5in", -720},        {"0", 0},               {"1683ttp", std::nullopt},
    {"1683", std::nullopt}, {"3em", std::nullopt}, {"50%", std::nullopt}, {"cm", std::nullopt}, {"", std::nullopt},
};

TEST(Length, UnitsItKnowsAndNoLengthForOthers) {
  for (const Case& c : kCases) EXPECT_EQ(engine::odf::LengthTwips(c.text), c.twips) << '"' << c.text << '"';
}

}  // namespace
