// One round of the accumulator pattern: a new document, the entry inserted over its whole story,
// the entry deleted, a 500-character paragraph with a revision appended, the whole story
// captured as the entry again, the document closed. Measured at round 1,000 and at round 10,000:
// with shared storage a round costs about the same however long the entry has grown.
//
//   build-*/bench/accumulator/mirabend_bench_accumulator

#include <benchmark/benchmark.h>

#include <string>

#include "engine/model/testing/fixture.h"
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

// The queries of one step of the revision walk on a document of 1,000 pages (80 units to a
// line, 50 lines to a page) holding 50,000 revisions: the next revision, the paragraph count up
// to it, its page, whether it lies in a table, the revisions inside its paragraph.
void BM_WalkStepOnALongDocument(benchmark::State& state) {
  std::string text;
  for (int i = 0; i < 10000; ++i)
    text += "Some words [+Ann@2001-12-21T14:05:09:in] more [-Bob:out] and [~Cy:fmt] then [+Di:x][-Ed:y] end of it."
            " The paragraph goes on for a while so that it fills about five lines of the page layout, which "
            "puts the whole document at a thousand pages or so with all the revisions in it too, and a little "
            "more text here so that the count of pages comes out at about a thousand of them in all ok¶";
  host::embedded::EmbeddedHost wp({.layout = host::embedded::FixedMetricLayout(80, 50)});
  wp.Open(engine::model::ParseFixture(text), "/bench/long.docx");
  host::Application app = wp.Application();
  host::Document doc = app.ActiveDocument();
  host::Selection sel = app.Selection();
  state.counters["pages"] = sel.Information(host::wdNumberOfPagesInDocument);
  state.counters["revisions"] = doc.Range().Revisions().Count();
  for (auto _ : state) {
    host::Revision rev = sel.NextRevision(false);
    if (rev.IsNothing()) {
      sel.SetStart(0);
      sel.SetEnd(0);
      continue;
    }
    const std::int32_t end = sel.End();
    benchmark::DoNotOptimize(doc.Range({.Start = 0, .End = end}).Paragraphs().Count());
    benchmark::DoNotOptimize(sel.Information(host::wdActiveEndPageNumber));
    benchmark::DoNotOptimize(sel.Information(host::wdWithInTable));
    host::Range para = doc.Range({.Start = end, .End = end});
    benchmark::DoNotOptimize(para.Revisions().Count());
    sel.SetStart(end);
    sel.SetEnd(end);
  }
}

BENCHMARK(BM_WalkStepOnALongDocument)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
