#pragma once
// The embedded host's own state: open documents with their live ranges, the Normal template's
// entries, the application's recorded settings. Private to src/host/embedded.

#include <memory>
#include <string>
#include <vector>

#include "engine/layout/document_layout.h"
#include "engine/model/document.h"
#include "host/embedded/embedded_host.h"
#include "host/host.h"

namespace host::embedded {

using engine::model::AttrPtr;
using engine::model::Attributes;
using engine::model::Pos;
using engine::model::Span;
using engine::model::Story;

// The bounds of a live range or of a selection; edits move them.
struct Bounds {
  Pos start = 0, end = 0;
};

struct Doc {
  int serial = 0;  // opening order, for the activation history
  engine::model::Document model;
  std::string full_name, name;
  std::shared_ptr<Bounds> selection = std::make_shared<Bounds>();
  std::vector<std::weak_ptr<Bounds>> live;  // every live range of this document, selection included
  std::size_t prune_at = 64;
  DocumentState recorded;
  std::unique_ptr<engine::layout::DocumentLayout> layout;
  bool layout_dirty = true;
  // Edits since the layout was last brought up to date; with exactly one, it is updated from
  // that edit instead of being rebuilt.
  int edits_since_layout = 0;
  engine::layout::Edit last_edit;
  bool closed = false;
  const HostOptions* options = nullptr;  // the host's: who and when tracked edits are recorded as

  Pos Length() const { return model.main.Length(); }
  std::shared_ptr<Bounds> NewBounds(Pos start, Pos end);
  void Edited(Pos at, Pos removed, Pos inserted) {
    layout_dirty = true;
    ++edits_since_layout;
    last_edit = {at, removed, inserted};
  }
};

struct StoredEntry {
  std::string name;
  engine::model::Document content;  // its story and the definitions it carries
  bool deleted = false;
};

class EmbeddedHost::Impl : public std::enable_shared_from_this<EmbeddedHost::Impl> {
 public:
  explicit Impl(HostOptions options);

  HostOptions options;
  std::vector<std::shared_ptr<Doc>> docs;  // open documents, in opening order
  std::vector<std::shared_ptr<Doc>> activation;  // most recently activated last
  std::vector<std::shared_ptr<StoredEntry>> entries;
  bool have_template = false;
  engine::model::Document normal;  // the Normal template: definitions and the final mark of a new document
  ApplicationState app;
  int next_serial = 1;
  int untitled = 0;

  std::shared_ptr<Doc> Active() const;       // throws when no document is open
  std::shared_ptr<Doc> Find(const std::string& name) const;  // by full name or name; null if none
  void Activate(const std::shared_ptr<Doc>& doc);
  std::shared_ptr<Doc> AddDocument(engine::model::Document model, const std::string& full_name);
  void CloseDocument(const std::shared_ptr<Doc>& doc);
  engine::layout::DocumentLayout& Layout(Doc& doc);
};

// --- Checks shared by the objects --------------------------------------------------------------

[[noreturn]] void Fail(std::int32_t number, const std::string& text);
void CheckOpen(const Doc& doc);
Pos CheckPosition(const Doc& doc, std::int32_t value);  // fails when negative, clamps to the story

// --- Edits (edits.cc) ----------------------------------------------------------------------------

// Replaces [start, end) of the main story with `piece`, keeping a final paragraph mark, and
// moves every live bound. Returns where the piece now lies.
Span Replace(Doc& doc, Pos start, Pos end, const Story& piece);
// Plain text as inserted at `at`: the formatting of the character before it in its paragraph,
// or of the paragraph mark at a paragraph's start; "\r" makes paragraph marks like the
// paragraph's own.
Story PlainText(const Doc& doc, Pos at, const std::string& utf8);
// Inserts plain text before `at` (the final mark stays last); returns the span of the text.
Span InsertText(Doc& doc, Pos at, const std::string& utf8);
// Deletes [start, end) except the final mark (a collapsed range deletes the next character).
void DeleteRange(Doc& doc, Pos start, Pos end);
// The content of [start, end) as an entry keeps it; rows whose end-of-row mark lies outside
// become paragraphs.
engine::model::Document Capture(const Doc& doc, Pos start, Pos end);
// Inserts an entry's content over [start, end); adds the styles the document lacks.
Span InsertEntry(Doc& doc, Pos start, Pos end, const engine::model::Document& content);
// The text of [start, end) as Range.Text gives it.
std::string TextOf(const Doc& doc, Pos start, Pos end);

// --- Structure and units (units.cc) --------------------------------------------------------------

int TableDepthAt(const Doc& doc, Pos p);  // depth of the paragraph holding p (p clamped into the story)
bool IsRowMark(const Doc& doc, Pos p);
Span RowAt(const Doc& doc, Pos p);        // fails outside a table
Span SentenceAt(const Doc& doc, Pos p);
Span LineAt(EmbeddedHost::Impl& host, Doc& doc, Pos p);
// The unit holding p: [start, end) as StartOf and EndOf use it.
Span UnitAt(EmbeddedHost::Impl& host, Doc& doc, std::int32_t unit, Pos p);

}  // namespace host::embedded
