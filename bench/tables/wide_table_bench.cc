// A table of one row of N cells standing first in the story, as a working copy holds a
// document that begins with a wide table: the time to delete the whole story (what the run
// does to its working copy at the end), and to delete from the middle of the row to the end
// (cells cut through keep their marks). Reported per cell: flat from 1,000 to 20,000 cells when
// each row is looked up once, not once for each of its cells.
//
//   build-*/bench/tables/mirabend_bench_tables

#include <benchmark/benchmark.h>

#include <string>

#include "engine/model/testing/fixture.h"
#include "host/embedded/embedded_host.h"

namespace {

engine::model::Document WideTable(int cells) {
  std::string text = "[T";
  for (int i = 0; i < cells; ++i) text += "x¤";
  text += "¦]after¶";
  return engine::model::ParseFixture(text);
}

// Deletes [start, end) of a fresh copy of `doc` in each iteration; start and end as fractions
// of the story.
void DeleteOf(benchmark::State& state, double from, double to) {
  const int cells = static_cast<int>(state.range(0));
  const engine::model::Document doc = WideTable(cells);
  for (auto _ : state) {
    state.PauseTiming();
    host::embedded::EmbeddedHost wp;
    wp.Open(doc, "/bench/wide.docx");  // the story is shared, not copied
    host::Document active = wp.Application().ActiveDocument();
    const std::int32_t length = active.Content().End();
    host::Range range = active.Range({.Start = static_cast<std::int32_t>(length * from),
                                      .End = static_cast<std::int32_t>(length * to)});
    state.ResumeTiming();
    range.Delete();
  }
  state.counters["per_cell"] =
      benchmark::Counter(cells, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_DeleteWholeStory(benchmark::State& state) { DeleteOf(state, 0.0, 1.0); }
void BM_DeleteFromMidRow(benchmark::State& state) { DeleteOf(state, 0.5, 1.0); }

BENCHMARK(BM_DeleteWholeStory)->Arg(1000)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteFromMidRow)->Arg(1000)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
