#pragma once
// Documents for the layout suites: fixtures whose body font is stated, so that lines and pages
// do not depend on the defaults of the machine.

#include <string>

#include "engine/model/document.h"

namespace test_support {

// The fixture of `notation` (engine/model/testing/fixture.h) in Calibri 11 pt, with no spacing
// after its paragraphs and single lines.
engine::model::Document CalibriFixture(const std::string& notation);

// `s` written `n` times.
std::string Repeat(const std::string& s, int n);

}  // namespace test_support
