// One round of the accumulator pattern: a new document, the entry inserted over its whole story,
// the entry deleted, a 500-character paragraph with a revision appended, the whole story
// captured as the entry again, the document closed. Measured at round 1,000 and at round 10,000:
// with shared storage a round costs about the same however long the entry has grown.
//
//   build-*/bench/accumulator/mirabend_bench_accumulator

#include <benchmark/benchmark.h>

#include <string>

#include "engine/model/fixture.h"
#include "host/embedded/embedded_host.h"

namespace {

const std::string kAcc = "###xxx###yyy###zzz";
const std::string kPiece = "piece";

struct Accumulator {
  Accumulator() : wp({.layout = host::embedded::FixedMetricLayout(80, 50)}) {
    // The source: one paragraph of 500 characters holding an insertion.
    std::string text = "[+Editor@2001-12-21T14:05:09:" + std::string(100, 'i') + "]" + std::string(399, 'x') + "¶";
    wp.Open(engine::model::ParseFixture(text), "/bench/source.docx");
    app = wp.Application();
    refa = app.NormalTemplate().AutoTextEntries();
    host::Selection sel = app.Selection();
    sel.SetStart(0);
    sel.SetEnd(500);
    refa.Add({.Name = kPiece, .Range = sel.Range()});
    // The accumulator starts as one empty paragraph.
    app.Documents().Add();
    app.Selection().WholeStory();
    refa.Add({.Name = kAcc, .Range = app.Selection().Range()});
    app.ActiveDocument().Close({.SaveChanges = host::wdDoNotSaveChanges});
  }

  void Round() {
    host::Document doc = app.Documents().Add();
    host::Selection sel = app.Selection();
    sel.WholeStory();
    refa(kAcc).Insert({.Where = sel.Range(), .RichText = true});
    refa(kAcc).Delete();
    sel.Collapse(host::wdCollapseEnd);
    refa(kPiece).Insert({.Where = sel.Range(), .RichText = true});
    sel.WholeStory();
    refa.Add({.Name = kAcc, .Range = sel.Range()});
    doc.Close({.SaveChanges = host::wdDoNotSaveChanges});
  }

  host::embedded::EmbeddedHost wp;
  host::Application app;
  host::AutoTextEntries refa;
};

void BM_AccumulatorRound(benchmark::State& state) {
  Accumulator acc;
  for (std::int64_t i = 1; i < state.range(0); ++i) acc.Round();
  for (auto _ : state) acc.Round();
  state.counters["entry_chars"] = static_cast<double>(acc.wp.Entry(kAcc).main.Length());
}

BENCHMARK(BM_AccumulatorRound)->Arg(1000)->Arg(10000)->Iterations(300)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
