// Failing calls and positions out of range.

#include "host/embedded/embedded_host.h"

#include <gtest/gtest.h>

#include <functional>

#include "world.h"

namespace {

using namespace embedded_host_test;

// ErrorOf turns a thrown host error into its number and gives 0 when nothing is thrown, so a call
// that wrongly succeeds is reported as a mismatch.
TEST(EmbeddedHost, FailingCallsThrowHostErrors) {
  World w("Hello¶");
  host::Document doc = w.Doc();
  host::Range r = doc.Range({.Start = 1, .End = 3});
  struct Case {
    const char* name;
    std::function<void()> call;
    std::int32_t number;
  } cases[] = {
      {"missing entry", [&] { w.app.NormalTemplate().AutoTextEntries().Item("###xxx###yyy###zzz"); }, host::kErrNoSuchMember},
      {"negative start", [&] { w.Sel().SetStart(-1); }, host::kErrBadParameter},
      {"negative range", [&] { doc.Range({.Start = -1, .End = 2}); }, host::kErrBadParameter},
      {"unknown document", [&] { w.app.Documents().Item("nope.docx"); }, host::kErrNoSuchMember},
      {"unknown information", [&] { w.Sel().Information(99); }, host::kErrBadParameter},
      {"row outside a table", [&] { w.Sel().StartOf({.Unit = host::wdRow, .Extend = host::wdMove}); }, host::kErrCommandFailed},
      {"print without printer", [&] { doc.PrintOut(); }, host::kErrCommandFailed},
      {"close with saving", [&] { doc.Close({.SaveChanges = -1}); }, host::kErrCommandFailed},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.call), c.number) << c.name;
  // Close only after the table has run, since its calls need the document open. The range was
  // taken earlier, so the last check shows that a handle can outlive its document but reading its
  // text then fails.
  doc.Close();
  EXPECT_EQ(ErrorOf([&] { doc.Name(); }), host::kErrCommandFailed) << "closed document";
  EXPECT_EQ(ErrorOf([&] { r.Text(); }), host::kErrCommandFailed) << "range of a closed document";
}

TEST(EmbeddedHost, PositionsClampAndBoundsPushEachOther) {
  World w("Hello¶");  // 6 positions
  struct Case {
    Span from;
    bool set_start;
    int value;
    Span expect;
  } cases[] = {
      {{1, 3}, true, 100, {6, 6}}, {{1, 3}, false, 100, {1, 6}}, {{1, 3}, true, 4, {4, 4}},
      {{2, 4}, false, 1, {1, 1}},  {{2, 4}, true, 0, {0, 4}},
  };
  // A bound moved past the other takes it along: from {1,3}, start 4 gives {4,4}, and from {2,4},
  // end 1 gives {1,1}. A value of 100 is cut to 6, the end of the text.
  for (const Case& c : cases) {
    w.Select(c.from.first, c.from.second);
    if (c.set_start) w.Sel().SetStart(c.value);
    else w.Sel().SetEnd(c.value);
    EXPECT_EQ(w.Bounds(), c.expect) << c.from.first << "," << c.from.second << " set " << c.value;
  }
  // An end past the text is cut to 6, whereas a negative start is an error.
  host::Range r = w.Doc().Range({.Start = 2, .End = 50});
  EXPECT_EQ(r.End(), 6);
}

}  // namespace
