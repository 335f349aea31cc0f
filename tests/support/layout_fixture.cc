/*
 * Builds documents from fixture notation with their default font and size overwritten, and repeats
 * text to fill them.
 */
#include "support/layout_fixture.h"

#include "engine/model/testing/fixture.h"

namespace test_support {

engine::model::Document CalibriFixture(const std::string& notation) {
  engine::model::Document doc = engine::model::ParseFixture(notation);
  auto& defs = doc.MutableDefs();
  defs.styles.default_rpr.fonts.ascii = "Calibri";
  defs.styles.default_rpr.fonts.h_ansi = "Calibri";
  // The size is in half-points, so 22 is 11 pt.
  defs.styles.default_rpr.size = 22;
  return doc;
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

}  // namespace test_support
