#pragma once
// Runs Main on the embedded host with a document written in the fixture notation, a scripted
// user, a pinned clock and locale, and the fixed-metric layout; and compares what came out
// with golden files that MIRABEND_UPDATE_GOLDENS=1 rewrites.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/model/document.h"
#include "host/host.h"
#include "run/main.h"
#include "ui/scripted_user.h"

namespace run_test {

struct RunSetup {
  std::string fixture;                 // the source document
  std::optional<engine::model::Document> document;  // or the document itself, when given
  std::int32_t start = 0, end = 0;     // its selection at start-up
  ui::ScriptedAnswers answers;
  int units_per_line = 30, lines_per_page = 6;
  enum class Printer { Works, Fails } printer = Printer::Works;
  // AutoText entries in the Normal template before the run: name, and the source's span
  // [start, end) they are made from.
  std::vector<std::pair<std::string, std::pair<std::int32_t, std::int32_t>>> entries;
  bool word_running = true;
  bool open_document = true;
  std::string full_name = "/home/editor/Report.docx";
  // Opened before the source, so that the source is the active document.
  std::string other_fixture;
  bool show_comments = false;  // each element followed by the comments anchored in it
};

struct Ran {
  run::Outcome outcome;                 // how the run ended (Running when a host::Error left Main)
  // The outcome's ending each time the run made the application visible again, as the host's
  // hook on Visible saw it.
  std::vector<run::Ending> endings_when_shown;
  bool escaped_host_error = false;      // a host::Error left Main (never should)
  std::vector<std::string> messages;
  std::vector<std::string> questions;
  std::string result;                   // dump of the active document afterwards
  std::string result_text;              // its plain text
  std::string source;                   // dump of the source afterwards
  std::vector<std::string> documents;   // names of the open documents
  std::vector<std::string> entries;     // names of the Normal template's entries
  bool visible = false;
  bool screen_updating = false;
  int prints = 0;                       // successful prints of the result document
  bool printed_while_visible = false;   // a print started while the application was visible
  int dialogs = 0;
  std::vector<ui::ScriptedUser::DialogSeen> dialogs_seen;
  std::int64_t calls = 0;               // host calls made by the run
};

// Observes every host call of a run (`Run` installs it around Main only).
class Probe {
 public:
  virtual ~Probe() = default;
  virtual void BeforeCall(std::int64_t index, const char* member) = 0;
};

// Reading back from the host in the middle of a run, for probes.
class Peek {
 public:
  virtual ~Peek() = default;
  // The text the accumulator holds now: AccumulatorEntry's, or the open temporary document's.
  virtual std::string AccumulatedText() const = 0;
};

Ran Run(const RunSetup& setup, Probe* probe = nullptr, Peek** peek = nullptr);

// The golden text of a run: outcome, messages and questions, the result's dump.
std::string Report(const Ran& ran);

// Compares `actual` with tests/run/goldens/<name>.txt (rewrites it under MIRABEND_UPDATE_GOLDENS=1).
void ExpectGolden(const std::string& name, const std::string& actual);

// A paragraph of `n` characters of filler, for page and line layouts.
std::string Filler(int n, char c = 'x');

}  // namespace run_test
