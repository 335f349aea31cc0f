/*
 * Drives one complete run against an embedded host with scripted answers and collects what a test
 * may check: messages, questions, documents, entries, dumps and call counts. A hook numbers the
 * host calls and passes them to an optional probe, which may throw to inject a fault. A peek lets
 * that probe read the collected text in the middle of a run. The results can be turned into a text
 * report and compared with a stored golden file.
 */
#include "run/harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "accumulator/accumulator.h"
#include "engine/model/testing/dump.h"
#include "engine/model/testing/fixture.h"
#include "engine/model/text.h"
#include "host/embedded/embedded_host.h"

namespace run_test {

namespace {

using host::embedded::EmbeddedHost;

// Takes the main text alone, so notes and headers are not included.
std::string PlainText(const engine::model::Document& doc) {
  return engine::model::Utf16ToUtf8(doc.main.Text(0, doc.main.Length()));
}

class ProbeHook : public host::CallHook {
 public:
  explicit ProbeHook(Probe* probe) : probe_(probe) {}
  void BeforeCall(const char* member) override {
    // Counted before the probe is told, so numbering starts at 1 and a call that the probe fails
    // is still counted.
    ++calls;
    if (probe_ != nullptr) probe_->BeforeCall(calls, member);
  }
  std::int64_t calls = 0;

 private:
  Probe* probe_;
};

class HostPeek : public Peek {
 public:
  explicit HostPeek(const EmbeddedHost& wp) : wp_(wp) {}
  // The stored entry is preferred. Without it, a third open document is taken to be the
  // accumulator being edited; with neither, there is no text.
  std::string AccumulatedText() const override {
    const std::vector<std::string> entries = wp_.EntryNames();
    if (std::find(entries.begin(), entries.end(), accumulator::AccumulatorEntry) != entries.end())
      return PlainText(wp_.Entry(accumulator::AccumulatorEntry));
    // Source, working copy, and a temporary document holding the open accumulator.
    if (wp_.DocumentNames().size() > 2) return PlainText(wp_.ActiveModel());
    return "";
  }

 private:
  const EmbeddedHost& wp_;
};

// Messages show a paragraph end as ¶.
std::string Visible(std::string text) {
  std::string out;
  for (char c : text) {
    if (c == '\r')
      out += "¶";
    else
      out += c;
  }
  return out;
}

}  // namespace

// `n` must not be negative: the cast would turn it into a huge length.
std::string Filler(int n, char c) { return std::string(static_cast<std::size_t>(n), c); }

// Prepares host and documents, installs the hook, runs, removes the hook and then reads the final
// state. `peek`, when given, points at a usable object during the run alone.
Ran Run(const RunSetup& setup, Probe* probe, Peek** peek) {
  std::setlocale(LC_TIME, "de_DE.UTF-8");
  host::embedded::HostOptions options;
  options.layout = host::embedded::FixedMetricLayout(setup.units_per_line, setup.lines_per_page);
  const bool printer_works = setup.printer == RunSetup::Printer::Works;
  int prints = 0;
  bool printed_while_visible = false;
  // The printer callback is needed to construct the host, yet has to look at that host. The
  // pointer bridges this: null at first, set once the host exists.
  const EmbeddedHost* printing_host = nullptr;
  options.printer = [&](const host::embedded::PrintJob&) {
    if (!printer_works) throw host::Error(host::kErrCommandFailed, "the printer is out of paper");
    ++prints;
    if (printing_host != nullptr && printing_host->AppState().visible) printed_while_visible = true;
  };
  Ran ran;
  // Declared ahead of the host because the `shown` callback reads it by reference, recording the
  // ending as it stood at each showing.
  run::Outcome outcome;
  options.shown = [&] { ran.endings_when_shown.push_back(outcome.ending); };
  EmbeddedHost wp(options);
  printing_host = &wp;
  if (!setup.other_fixture.empty())
    wp.Open(engine::model::ParseFixture(setup.other_fixture), "/home/editor/Other.docx");
  if (setup.open_document) {
    wp.Open(setup.document ? *setup.document : engine::model::ParseFixture(setup.fixture), setup.full_name,
            {.Start = setup.start, .End = setup.end});
    host::Application app = wp.Application();
    for (const auto& [name, span] : setup.entries)
      app.NormalTemplate().AutoTextEntries().Add(
          {.Name = name, .Range = app.ActiveDocument().Range({.Start = span.first, .End = span.second})});
  }
  HostPeek host_peek(wp);
  if (peek != nullptr) *peek = &host_peek;

  ui::ManualClock clock(ui::MakeTm(2001, 12, 21, 14, 5, 9));
  ui::ScriptedUser user(setup.answers, &clock);
  host::EmptyObjectTable nobody;
  host::ObjectTable& objects = setup.word_running ? wp.Objects() : static_cast<host::ObjectTable&>(nobody);

  ProbeHook hook(probe);
  // Installed after the setup, so opening documents and adding entries is neither counted nor
  // failed by a probe.
  host::CallHook* previous = host::SetCallHook(&hook);
  try {
    // `outcome` is filled by reference, so what was recorded survives even when an error escapes.
    run::Main(objects, user, clock, outcome, {}, setup.show_comments);
  } catch (const host::Error&) {
    ran.escaped_host_error = true;
  }
  // Put back before the results are read, which keeps those reads away from the probe.
  host::SetCallHook(previous);
  // The object pointed at is local and dies on return.
  if (peek != nullptr) *peek = nullptr;
  ran.outcome = outcome;

  ran.calls = hook.calls;
  for (const auto& m : user.messages) ran.messages.push_back(m.text);
  for (const auto& q : user.questions) ran.questions.push_back(q.title + " | " + q.prompt);
  ran.dialogs = user.dialogs;
  ran.dialogs_seen = user.dialogs_seen;
  // With no document opened here the dumps stay empty, since there is no source to look up.
  if (setup.open_document) {
    ran.result = engine::model::Dump(wp.ActiveModel());
    ran.result_text = PlainText(wp.ActiveModel());
    ran.source = engine::model::Dump(wp.Model(setup.full_name));
  }
  ran.documents = wp.DocumentNames();
  ran.entries = wp.EntryNames();
  ran.visible = wp.AppState().visible;
  ran.screen_updating = wp.AppState().screen_updating;
  ran.prints = prints;
  ran.printed_while_visible = printed_while_visible;
  return ran;
}

std::string Report(const Ran& ran) {
  std::ostringstream out;
  // Cancelled is tested first; the remaining endings are split by whether a result was made.
  out << "outcome: "
      << (ran.outcome.ending == run::Ending::Cancelled ? "ended from the dialog"
          : ran.outcome.ResultMade()                   ? "result made"
                                                       : "no result")
      << "\n";
  for (const std::string& q : ran.questions) out << "question: " << Visible(q) << "\n";
  for (const std::string& m : ran.messages) out << "message: " << Visible(m) << "\n";
  out << "documents:";
  for (const std::string& d : ran.documents) out << " " << d;
  out << "\nentries:";
  for (const std::string& e : ran.entries) out << " " << e;
  out << "\nresult:\n" << ran.result;
  return out.str();
}

void ExpectGolden(const std::string& name, const std::string& actual) {
  const std::string path = std::string(MIRABEND_SOURCE_DIR) + "/tests/run/goldens/" + name + ".txt";
  const char* update = std::getenv("MIRABEND_UPDATE_GOLDENS");
  // Just the exact value "1" rewrites the file, and then nothing is compared.
  if (update != nullptr && std::string(update) == "1") {
    std::ofstream(path, std::ios::binary) << actual;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  // A failed ASSERT leaves this function, not the calling test, which carries on.
  ASSERT_TRUE(in.good()) << "no golden " << path << " (run with MIRABEND_UPDATE_GOLDENS=1 to write it)";
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(actual, expected.str()) << "golden " << path << " differs (MIRABEND_UPDATE_GOLDENS=1 rewrites it)";
}

}  // namespace run_test
