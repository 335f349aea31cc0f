#pragma once
// The embedded host's own state: open documents with their live ranges, the Normal template's
// entries, the application's recorded settings; and the checks every object makes of them.
// Private to src/host/embedded.

#include <map>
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

inline constexpr std::int32_t kUndefined = 9999999;  // wdUndefined: a mixed value

// The bounds of a live range or of a selection; edits move them.
struct Bounds {
  Pos start = 0, end = 0;
};

struct Doc;

// Bounds in the main story of a document, on its list of those that edits move. They leave the
// list when the last range holding them goes; a document that goes first lets go of them.
struct LiveBounds : Bounds {
  LiveBounds(Doc& doc, Pos start, Pos end);
  ~LiveBounds();
  LiveBounds(const LiveBounds&) = delete;
  LiveBounds& operator=(const LiveBounds&) = delete;
  using Bounds::operator=;

  Doc* doc;  // null once the document has gone
  LiveBounds* prev = nullptr;
  LiveBounds* next = nullptr;
};

struct Doc {
  explicit Doc(engine::model::Document model);
  ~Doc();
  Doc(const Doc&) = delete;
  Doc& operator=(const Doc&) = delete;

  int serial = 0;  // opening order, for the activation history
  engine::model::Document model;
  std::string full_name, name;
  LiveBounds* live = nullptr;  // the first of every live range's bounds, the selection's included
  std::shared_ptr<Bounds> selection;
  DocumentState recorded;
  std::unique_ptr<engine::layout::DocumentLayout> layout;
  bool layout_dirty = true;
  // Edits since the layout was last brought up to date; with exactly one, it is updated from
  // that edit instead of being rebuilt.
  int edits_since_layout = 0;
  engine::layout::Edit last_edit;
  bool closed = false;
  // The other stories laid out alone, for their lines, by story and the root of its text (the
  // other stories are not edited, only replaced).
  std::map<std::string, std::unique_ptr<engine::layout::DocumentLayout>> story_layouts;
  const HostOptions* options = nullptr;  // the host's: who and when tracked edits are recorded as
  // The last slice of the main story captured, with the story it was cut from: the run copies
  // one paragraph again for each of its revisions, and the copies then share their nodes.
  mutable struct {
    engine::model::Story source, slice;
    Pos start = 0, end = 0;
  } last_capture;

  Pos Length() const { return model.main.Length(); }
  std::shared_ptr<Bounds> NewBounds(Pos start, Pos end);
  void Edited(Pos at, Pos removed, Pos inserted) {
    layout_dirty = true;
    ++edits_since_layout;
    last_edit = {at, removed, inserted};
    // Past one edit the layout is made again from the text when next asked for, so its pages
    // are dead weight until then: a whole document's lines while the result is written.
    if (edits_since_layout > 1) layout.reset();
    last_capture = {};  // it would keep the text before the edit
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
  // Set when its EmbeddedHost is gone: the objects made before live on with the state they
  // hold, but attaching to it (the application's members) fails.
  bool shut_down = false;
  // The attributes character formatting made last, so that text formatted alike again (every
  // revision note is) shares one object instead of a copy per piece.
  std::vector<AttrPtr> formatted;

  const std::shared_ptr<Doc>& Active() const;  // throws when no document is open
  std::shared_ptr<Doc> Find(const std::string& name) const;  // by full name or name; null if none
  void Activate(const std::shared_ptr<Doc>& doc);
  std::shared_ptr<Doc> AddDocument(engine::model::Document model, const std::string& full_name);
  void CloseDocument(const std::shared_ptr<Doc>& doc);
  engine::layout::DocumentLayout& Layout(Doc& doc);
};

using HostPtr = std::shared_ptr<EmbeddedHost::Impl>;
using DocPtr = std::shared_ptr<Doc>;

// The story of a document a range or a revision lies in: the main text, one footnote or
// endnote, one header or footer, or one text box of a shape in the main text.
struct StoryKey {
  std::int32_t type = wdMainTextStory;  // wdFootnotesStory, wdPrimaryHeaderStory, ...
  int note = 0;    // a note's id in Document::footnotes or endnotes; a text box's shape's position
  int number = 0;  // a note's number: its reference's place among the notes'; a text box's among them
  std::string part;                     // a header's or footer's part name
  int box = 0;                          // a text box's place among its shape's
  bool IsMain() const { return type == wdMainTextStory; }
};
// The story `key` names; fails when the document no longer has it.
const Story& StoryOf(const Doc& doc, const StoryKey& key);

// A live stretch of an open document: a range's or the selection's bounds, with the document
// and the host they belong to. The objects reached through a range hold one and read it at
// each call, so that they see the bounds as edits have moved them. The stories other than the
// main text are not edited, so bounds in them stand still.
struct Anchor {
  HostPtr host;
  DocPtr doc;
  std::shared_ptr<Bounds> bounds;
  StoryKey story;

  Span Get() const;  // fails when the document has been closed
};

// --- Checks shared by the objects --------------------------------------------------------------

[[noreturn]] void Fail(std::int32_t number, const std::string& text);
void CheckOpen(const Doc& doc);
Pos CheckPosition(const Doc& doc, std::int32_t value);  // fails when negative, clamps to the story
// Setting one bound past the other moves the other along.
void SetStartOf(const Doc& doc, Bounds& b, std::int32_t value);
void SetEndOf(const Doc& doc, Bounds& b, std::int32_t value);
// The 1-based member `index` of a collection; fails when there is none.
template <class T>
const T& MemberAt(const std::vector<T>& members, std::int32_t index) {
  if (index < 1 || static_cast<std::size_t>(index) > members.size())
    Fail(kErrNoSuchMember, "The requested member of the collection does not exist");
  return members[static_cast<std::size_t>(index - 1)];
}
inline std::int32_t Bool(bool v) { return v ? True : False; }

}  // namespace host::embedded
