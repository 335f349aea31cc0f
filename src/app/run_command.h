#pragma once
// `mirabend [OPTIONS] [FILE]`: one run of the tool on a document, through the embedded host.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "selection/revision_filter.h"
#include "ui/frm_rev_choice.h"

namespace engine::ooxml {
struct ReadResult;
}

namespace app {

struct RunRequest {
  std::string file;  // empty: attach to a running word processor
  // Attached to a word processor that has no document open: no file chooser, the run says so.
  bool attached = false;
  std::optional<std::int32_t> at;                             // --at POS
  std::optional<std::pair<std::int32_t, std::int32_t>> select;  // --select START:END
  bool batch = false;       // no windows even with a display
  bool verbose = false;
  // The scripted user's answers (batch, or no display).
  ui::Element element = ui::Element::Paragraphs;
  bool one_per_revision = false;
  bool from_cursor = false;
  bool print = false;
  bool answer_yes = true;
  std::string output;  // -o: .docx, or .pdf to draw the result
  selection::RevisionFilter filter;  // the revisions the run handles
  bool comments = false;             // each element followed by the comments anchored in it
  bool no_open = false;
  // Attached to a running word processor (app/attach_command.h): the name the source goes by in
  // the heading (empty: FILE's path), called when the run hides the application, when it is
  // about to show it again (before the result is written), and when it shows it, with the
  // result written (its path, or "" when the run made none).
  std::string source_name;
  std::function<void()> on_hidden;
  std::function<void()> on_showing;
  std::function<void(const std::string& result)> on_shown;
  // The result (-o) only goes to the attached word processor, which reads it at once, from a
  // folder only this user can enter, removed afterwards: written plainly, not synced to disk
  // (which took 4 to 16 ms for the file and its folder).
  bool handoff = false;
  // FILE as already read (attached: the snapshot, read once to place the insertion point); the
  // run takes its document. Null: the run reads FILE.
  std::shared_ptr<engine::ooxml::ReadResult> read;
  // The program's own run on FILE: once the run is over (its result written and renamed into
  // place, its messages out), the process ends there with the exit status, leaving the
  // documents, the layout and the entries it holds to the system instead of freeing them one
  // by one (some 15 ms on a 1,000-page document). Sanitizer builds free them as usual, so that
  // their leak checks still see everything.
  bool end_process = false;
};

// Exit statuses.
inline constexpr int kExitResult = 0;    // a result was made and written
inline constexpr int kExitNoResult = 1;  // the run ended without one
inline constexpr int kExitBadInput = 2;  // the input could not be used, or the result not written

// Runs the tool; messages of a batch run go to `out`, errors to `err`. `argc`/`argv` are handed
// to the toolkit when windows are shown.
int RunDocument(const RunRequest& request, int& argc, char** argv, std::ostream& out, std::ostream& err);

// The n-th default result name for the source `source`, beside it: "NAME - revisions.docx" for
// n = 1, "NAME - revisions (n).docx" after. The result takes the first that is free.
std::string DefaultResultName(const std::string& source, int n);

}  // namespace app
