#pragma once
// The fixture the embedded host's tests share: a word processor with one document open.

#include <cstdint>
#include <string>
#include <utility>

#include "engine/model/testing/dump.h"
#include "engine/model/testing/fixture.h"
#include "host/embedded/embedded_host.h"

namespace embedded_host_test {

using engine::model::Dump;
using engine::model::ParseFixture;
using host::embedded::EmbeddedHost;
using host::embedded::FixedMetricLayout;
using host::embedded::SelectionSpan;

// A word processor with one document open, laid out 10 units to a line and 3 lines to a page.
struct World {
  explicit World(const char* fixture, SelectionSpan sel = {}, int units = 10, int lines = 3)
      : wp({.layout = FixedMetricLayout(units, lines)}) {
    wp.Open(ParseFixture(fixture), "/docs/source.docx", sel);
    app = wp.Objects().GetObject("Word.Application");
  }
  host::Selection Sel() { return app.Selection(); }
  host::Document Doc() { return app.ActiveDocument(); }
  std::pair<int, int> Bounds() { return {Sel().Start(), Sel().End()}; }
  void Select(int s, int e) {
    Sel().SetStart(s);
    Sel().SetEnd(e);
  }
  std::string ActiveDump() { return Dump(wp.ActiveModel()); }

  EmbeddedHost wp;
  host::Application app;
};

// The number of the host error f() throws; 0 when it throws none.
template <class F>
std::int32_t ErrorOf(F f) {
  try {
    f();
  } catch (const host::Error& e) {
    return e.Number();
  }
  return 0;
}

using Span = std::pair<int, int>;

}  // namespace embedded_host_test
