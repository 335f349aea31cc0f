/*
 * Tests the accumulator operations against the embedded host. Each test builds a Bench, runs
 * operations on its working copy, and reads back the stored entry, the open documents and the
 * active one. A closed accumulator is an AutoText entry, and an open one is a document with no
 * entry, so the entry and document lists show which state an operation left behind. The failure
 * test also installs a call hook that breaks one host call at a time.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "accumulator/accumulator.h"
#include "engine/model/testing/dump.h"
#include "engine/model/testing/fixture.h"
#include "engine/model/text.h"
#include "host/embedded/embedded_host.h"

namespace {

using accumulator::AccumulatorEntry;
using accumulator::ScratchEntry;

std::string Text(const engine::model::Document& doc) {
  return engine::model::Utf16ToUtf8(doc.main.Text(0, doc.main.Length()));
}

// A source, its working copy, and an accumulator holding "Heading¶".
struct Bench {
  // The bracketed marks take up no positions: the text reads "Alpha bold beta.", a paragraph mark
  // at 16, then "Gamma " from 17.
  explicit Bench(const char* source = "Alpha [*bold] beta.¶Gamma [+Bob@2001-12-21T10:00:00:new] delta.¶")
      : wp({.layout = host::embedded::FixedMetricLayout(30, 6)}) {
    // The source's selection starts at 4, so a test can tell that CreateWorkingCopy moved it to 0.
    wp.Open(engine::model::ParseFixture(source), "/tmp/Source.docx", {.Start = 4, .End = 4});
    app = wp.Application();
    refs = {app, app.Documents(), app.NormalTemplate().AutoTextEntries()};
    accumulator::CreateWorkingCopy(refs);
    // Read while the working copy is still the active document; the Add below makes another one
    // active.
    work = app.ActiveDocument().Name();
    // Seed the accumulator as the heading does: a temporary document, closed into the entry.
    refs.refd.Add();
    app.ActiveDocument().Range().InsertAfter("Heading");
    accumulator::CloseAccumulator(refs);
  }
  void Select(std::int32_t start, std::int32_t end) {
    app.Selection().SetStart(start);
    app.Selection().SetEnd(end);
  }
  std::string Accumulated() const { return Text(wp.Entry(AccumulatorEntry)); }

  host::embedded::EmbeddedHost wp;
  host::Application app;
  accumulator::Refs refs;
  std::string work;
};

TEST(CreateWorkingCopy, CopiesTheWholeTextWithItsMarks) {
  Bench b;
  EXPECT_EQ(engine::model::Dump(b.wp.Model(b.work)), engine::model::Dump(b.wp.Model("/tmp/Source.docx")));
  EXPECT_EQ(b.wp.State("/tmp/Source.docx").selection.Start, 0);
  EXPECT_EQ(b.wp.State("/tmp/Source.docx").selection.End, 0);
  EXPECT_EQ(b.wp.EntryNames(), (std::vector<std::string>{AccumulatorEntry}));
  // The source and the working copy: the temporary document that seeded the accumulator is closed
  // again.
  EXPECT_EQ(b.wp.DocumentNames().size(), 2u);
}

TEST(AppendSelectionToAccumulator, AppendsInOrderAndLeavesTheSelection) {
  Bench b;
  b.Select(0, 12);  // "Alpha bold b"
  accumulator::AppendSelectionToAccumulator(b.refs);
  EXPECT_EQ(b.app.ActiveDocument().Name(), b.work);
  EXPECT_EQ(b.app.Selection().Start(), 0);
  EXPECT_EQ(b.app.Selection().End(), 12);
  b.Select(17, 23);  // "Gamma "
  accumulator::AppendSelectionToAccumulator(b.refs);
  // The pieces join with nothing between them, and the one paragraph mark stays at the end.
  EXPECT_EQ(b.Accumulated(), "HeadingAlpha bold bGamma \r");
  // Formatting travels with the piece.
  EXPECT_NE(engine::model::Dump(b.wp.Entry(AccumulatorEntry)).find("[*bold]"), std::string::npos);
  EXPECT_EQ(b.wp.EntryNames(), (std::vector<std::string>{AccumulatorEntry}));
  EXPECT_EQ(b.wp.DocumentNames().size(), 2u);
}

TEST(OpenAccumulator, InsertionLandsAfterTheContent) {
  Bench b;
  accumulator::OpenAccumulator(b.refs);
  // While the accumulator is open, its content exists only in the document, so the entry must be
  // gone.
  EXPECT_TRUE(b.wp.EntryNames().empty());
  b.app.Selection().InsertAfter(" note");
  accumulator::CloseAccumulator(b.refs);
  EXPECT_EQ(b.Accumulated(), "Heading note\r");
  EXPECT_EQ(b.app.ActiveDocument().Name(), b.work);
}

// Counts the host calls and throws at call number n, before that call is carried out. It throws
// once only, as the count then moves past n, so the calls that clean up afterwards go through.
// With n = -1 it never throws and just counts.
class FailNth : public host::CallHook {
 public:
  explicit FailNth(int n) : n_(n) {}
  void BeforeCall(const char* member) override {
    if (++calls == n_) {
      failed = member;
      throw host::Error(host::kErrCommandFailed, "injected");
    }
  }
  int calls = 0;
  std::string failed;

 private:
  int n_;
};

// Each call of one append failed in turn: the operation fails, and afterwards the accumulator
// is closed again with everything it held, the piece in transit gone, the working copy active.
TEST(AppendSelectionToAccumulator, AFailedStepLosesNothing) {
  // A first run without failures finds out how many calls one append makes, so the loop below
  // covers each of them even when the implementation changes.
  int calls_of_one_append = 0;
  {
    Bench b;
    b.Select(0, 5);
    FailNth count(-1);
    host::CallHook* previous = host::SetCallHook(&count);
    accumulator::AppendSelectionToAccumulator(b.refs);
    host::SetCallHook(previous);
    calls_of_one_append = count.calls;
  }
  // Guards against a hook that is not being called, which would leave the loop with nothing to
  // test.
  ASSERT_GT(calls_of_one_append, 10);
  for (int k = 1; k <= calls_of_one_append; ++k) {
    // A fresh Bench for each k, built before the hook is set, so that only the calls of the append
    // are counted.
    Bench b;
    b.Select(0, 5);
    FailNth fail(k);
    host::CallHook* previous = host::SetCallHook(&fail);
    EXPECT_THROW(accumulator::AppendSelectionToAccumulator(b.refs), host::Error);
    // EXPECT_THROW catches the exception, so the hook is put back even when the check fails. That
    // must come before the checks below, whose own host calls would otherwise be counted too.
    host::SetCallHook(previous);
    SCOPED_TRACE("failed call " + std::to_string(k) + " " + fail.failed);
    EXPECT_EQ(b.wp.EntryNames(), (std::vector<std::string>{AccumulatorEntry}));
    const std::string held = b.Accumulated();
    // A late failure can come after the piece has been added, so both texts pass; a lost heading
    // or half a piece does not.
    EXPECT_TRUE(held == "Heading\r" || held == "HeadingAlpha\r") << held;
    EXPECT_EQ(b.wp.DocumentNames().size(), 2u);
    EXPECT_EQ(b.app.ActiveDocument().Name(), b.work);
  }
}

}  // namespace
