#pragma once
// The embedded host: the word processor's object model over the program's own document
// engine. One EmbeddedHost is one running "word processor": its open documents, each with its
// own window and selection, the Normal template with its AutoText entries, and the
// application's options. Everything is kept in memory; nothing is read or written here.
//
// Typical use in a test:
//   host::embedded::EmbeddedHost wp({.layout = host::embedded::FixedMetricLayout(20, 5)});
//   wp.Open(engine::model::ParseFixture("Hello [+Bob:world]¶"), "/tmp/a.docx", {.Start = 6, .End = 6});
//   host::Application app = wp.Objects().GetObject("Word.Application");
//   ... drive app ...
//   EXPECT_EQ(engine::model::Dump(wp.Model("a.docx")), "...");
//
// Choices where the word processor's behaviour leaves room:
//   - StartOf takes the unit holding the selection's first character; EndOf the unit holding
//     its last (for an insertion point: the character after it; for lines: the character at the
//     end, where the insertion point shows) and never moves the end backwards. EndOf with
//     wdMove, like Collapse(wdCollapseEnd), stands before the final paragraph mark.
//   - MoveLeft and MoveRight move by characters only; other units fail with host::Error.
//   - A new document's settings are the template's with change tracking off, so that the
//     program's own edits in its working documents are not recorded as revisions. With tracking
//     on (TrackRevisions = true), edits mark text inserted and deleted by `user_name`.
//   - Documents are never saved: Close with SaveChanges other than wdDoNotSaveChanges fails.
//   - AutoText entry names are compared exactly, case included.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/layout/document_layout.h"
#include "engine/model/document.h"
#include "engine/model/revision_marks.h"
#include "host/host.h"

namespace host::embedded {

// Makes the layout of one open document.
using LayoutFactory = std::function<std::unique_ptr<engine::layout::DocumentLayout>()>;

// The fixed-metric test layout (engine/layout/document_layout.h).
LayoutFactory FixedMetricLayout(int units_per_line, int lines_per_page);

// How the host shows revisions when it draws or prints: the document's own flags and the
// application's revision-mark options.
struct RevisionDisplay {
  bool show_revisions = true;
  bool print_revisions = true;
  engine::model::RevisionMarkOptions options;
};

// What PrintOut hands to the printer: the document as it stands, laid out.
struct PrintJob {
  const engine::model::Document& document;
  const engine::layout::DocumentLayout& layout;
  std::string name;  // the document's Name
  RevisionDisplay display;
};

// Prints a job; throws host::Error when the print fails (the message says why).
using Printer = std::function<void(const PrintJob&)>;

struct HostOptions {
  // Layout of every open document. Unset: the calls that need pages or lines (Information 3
  // and 4, GoTo, the line unit, Repaginate, PrintOut) fail with host::Error.
  LayoutFactory layout;
  // Unset: PrintOut fails with host::Error ("no printer is available").
  Printer printer;
  // Author of the revisions recorded while a document tracks changes.
  std::string user_name = "Mirabend";
  // Date of those revisions. Unset: the local time of the machine.
  std::function<engine::model::DateTime()> clock;
  // Called when the application's Visible turns from false to true, after the change (the
  // document the user is to see is then the active one: ActiveModel()). A host::Error it
  // throws makes that Visible call fail with it.
  std::function<void()> shown;
  // Called when the application's Visible turns from true to false, after the change (a host
  // the run stands in for hides its own window then). A host::Error it throws makes that
  // Visible call fail with it.
  std::function<void()> hidden;
};

// Where the selection of an opened document lies: [Start, End), clamped to the main story.
struct SelectionSpan {
  std::int32_t Start = 0;
  std::int32_t End = 0;
};

// What the host records of the calls that have no effect on content.
struct DocumentState {
  std::string full_name, name;
  bool track_revisions = false, print_revisions = true, show_revisions = true;
  bool show_field_codes = false, show_paragraphs = false, show_spaces = false;
  std::int32_t view_type = wdPageView;
  std::int32_t window_state = wdWindowStateNormal;
  int repaginate_calls = 0;
  int print_calls = 0;  // PrintOut calls that reached the printer and succeeded
  SelectionSpan selection;
};

struct ApplicationState {
  bool visible = true;
  bool screen_updating = true;
  int screen_refresh_calls = 0;
  // The revision-mark options; Word's defaults to begin with.
  engine::model::RevisionMarkOptions options;
};

class EmbeddedHost {
 public:
  explicit EmbeddedHost(HostOptions options = {});
  ~EmbeddedHost();
  EmbeddedHost(const EmbeddedHost&) = delete;
  EmbeddedHost& operator=(const EmbeddedHost&) = delete;

  // Opens `doc` as the active document under `full_name` ("/path/to/file.docx"; its Name is
  // the file name part) with its selection at `selection`. The first document opened also
  // gives the Normal template its definitions (styles, numbering, theme, settings, page setup).
  void Open(engine::model::Document doc, const std::string& full_name, SelectionSpan selection = {});

  // The application object, and the table of running objects through which the run attaches:
  // GetObject("Word.Application") returns Application(); any other id fails with 429.
  host::Application Application();
  host::ObjectTable& Objects();

  // Reading back. Documents are found by full name or by name; an unknown name throws
  // host::Error(kErrNoSuchMember).
  std::vector<std::string> DocumentNames() const;  // names of the open documents, in opening order
  const engine::model::Document& Model(const std::string& name) const;
  const engine::model::Document& ActiveModel() const;  // throws when no document is open
  DocumentState State(const std::string& name) const;
  ApplicationState AppState() const;
  // The Normal template's AutoText entries.
  std::vector<std::string> EntryNames() const;
  // An entry's content as a document (its story and the definitions it carries).
  const engine::model::Document& Entry(const std::string& name) const;

  // The embedded host's own objects.
  class Impl;

 private:
  std::shared_ptr<Impl> impl_;
  std::unique_ptr<host::ObjectTable> objects_;
};

}  // namespace host::embedded
