// The host's state: its open documents and their activation, their live bounds and layouts;
// and the checks the objects share.

#include "host/embedded/state.h"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace host::embedded {

namespace {

// Keeps the host's documents and the bookkeeping around them. AddDocument names a model and makes
// it the active document, Layout brings its pages up to date on request, and CloseDocument takes
// it off the host's lists while objects may still hold it. That is why the shared checks test the
// closed flag before a document is used. Bounds in the main story link themselves into a list
// headed by their document, and either side may be destroyed first.
std::string FileNamePart(const std::string& full) {
  const auto slash = full.find_last_of("/\\");
  return slash == std::string::npos ? full : full.substr(slash + 1);
}

engine::model::DateTime Now() {
  const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  // localtime_r counts years from 1900 and months from 0, so 124 and 0 become January 2024.
  std::tm tm{};
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace

// --- Checks -------------------------------------------------------------------------------------

void Fail(std::int32_t number, const std::string& text) { throw Error(number, text); }

void CheckOpen(const Doc& doc) {
  if (doc.closed) Fail(kErrCommandFailed, "The document " + doc.name + " has been closed");
}

Pos CheckPosition(const Doc& doc, std::int32_t value) {
  if (value < 0) Fail(kErrBadParameter, "The position " + std::to_string(value) + " is negative");
  // Positions past the end are pulled back to the length, and only negative ones fail.
  return std::min(value, doc.Length());
}

void SetStartOf(const Doc& doc, Bounds& b, std::int32_t v) {
  b.start = CheckPosition(doc, v);
  // With bounds 2..5 in a document of length 7, setting the start to 9 clamps it to 7 and takes
  // the end along, giving 7..7.
  if (b.start > b.end) b.end = b.start;
}

void SetEndOf(const Doc& doc, Bounds& b, std::int32_t v) {
  b.end = CheckPosition(doc, v);
  if (b.end < b.start) b.start = b.end;
}

Span Anchor::Get() const {
  CheckOpen(*doc);
  return {bounds->start, bounds->end};
}

// --- Documents ----------------------------------------------------------------------------------

LiveBounds::LiveBounds(Doc& d, Pos s, Pos e) : Bounds{s, e}, doc(&d), next(d.live) {
  // New bounds go in at the head, so linking takes constant time and prev stays null for the first
  // entry.
  if (next != nullptr) next->prev = this;
  d.live = this;
}

LiveBounds::~LiveBounds() {
  if (doc == nullptr) return;
  if (prev != nullptr) prev->next = next;
  else doc->live = next;
  if (next != nullptr) next->prev = prev;
}

// The bounds constructor reads and sets live, so Doc must declare live ahead of selection;
// otherwise live's null initializer would run afterwards and drop the selection from the list.
Doc::Doc(engine::model::Document m) : model(std::move(m)), selection(std::make_shared<LiveBounds>(*this, 0, 0)) {}

// This body runs before the members are destroyed, so the selection's bounds also find doc null
// and skip unlinking from a dying list.
Doc::~Doc() {
  // The selection's bounds and those of ranges still held stay readable, off the list.
  for (LiveBounds* b = live; b != nullptr; b = b->next) b->doc = nullptr;
}

std::shared_ptr<Bounds> Doc::NewBounds(Pos start, Pos end) { return std::make_shared<LiveBounds>(*this, start, end); }

EmbeddedHost::Impl::Impl(HostOptions o) : options(std::move(o)) {
  if (!options.clock) options.clock = Now;
  app.options = {.inserted_text_mark = wdInsertedTextMarkUnderline,
                 .inserted_text_color = wdByAuthor,
                 .deleted_text_mark = wdDeletedTextMarkStrikeThrough,
                 .deleted_text_color = wdByAuthor,
                 .revised_properties_mark = wdRevisedPropertiesMarkNone,
                 .revised_properties_color = wdByAuthor,
                 .revised_lines_mark = wdRevisedLinesMarkOutsideBorder,
                 .revised_lines_color = wdAuto};
}

const std::shared_ptr<Doc>& EmbeddedHost::Impl::Active() const {
  if (activation.empty()) Fail(kErrCommandFailed, "This command is not available because no document is open");
  return activation.back();
}

std::shared_ptr<Doc> EmbeddedHost::Impl::Find(const std::string& name) const {
  // Full names are tried across all documents first, so a short name that matches an earlier
  // document cannot hide an exact full name.
  for (const auto& d : docs)
    if (d->full_name == name) return d;
  for (const auto& d : docs)
    if (d->name == name) return d;
  return nullptr;
}

void EmbeddedHost::Impl::Activate(const std::shared_ptr<Doc>& doc) {
  // Erasing first keeps a document in the history once, so closing the active one uncovers the one
  // active before it.
  activation.erase(std::remove(activation.begin(), activation.end(), doc), activation.end());
  activation.push_back(doc);
}

std::shared_ptr<Doc> EmbeddedHost::Impl::AddDocument(engine::model::Document model, const std::string& full_name) {
  auto doc = std::make_shared<Doc>(std::move(model));
  doc->serial = next_serial++;
  if (full_name.empty()) {
    doc->name = doc->full_name = "Document" + std::to_string(++untitled);
  } else {
    doc->full_name = full_name;
    doc->name = FileNamePart(full_name);
  }
  doc->recorded.full_name = doc->full_name;
  doc->recorded.name = doc->name;
  doc->recorded.track_revisions = doc->model.defs->settings.track_revisions;
  // Points into this host rather than copying, so it must not be used once the host has gone.
  doc->options = &options;
  docs.push_back(doc);
  Activate(doc);
  return doc;
}

void EmbeddedHost::Impl::CloseDocument(const std::shared_ptr<Doc>& doc) {
  doc->closed = true;
  docs.erase(std::remove(docs.begin(), docs.end(), doc), docs.end());
  activation.erase(std::remove(activation.begin(), activation.end(), doc), activation.end());
  // Ranges may keep the closed document alive for long, so its layouts are released now rather
  // than with it.
  doc->layout.reset();
  doc->story_layouts.clear();
}

engine::layout::DocumentLayout& EmbeddedHost::Impl::Layout(Doc& doc) {
  if (!options.layout) Fail(kErrCommandFailed, "No page layout is available in this word processor");
  // One edit to an existing layout is applied incrementally. Edited drops the layout at the second
  // edit, so two edits in a row come back through this first branch and build it from the text.
  if (!doc.layout) {
    doc.layout = options.layout();
    doc.layout->Rebuild(doc.model);
  } else if (doc.layout_dirty && doc.edits_since_layout == 1) {
    doc.layout->Update(doc.model, doc.last_edit);
  } else if (doc.layout_dirty) {
    doc.layout->Rebuild(doc.model);
  }
  // Without this reset the next single edit would count as the second and lose the incremental
  // update.
  doc.layout_dirty = false;
  doc.edits_since_layout = 0;
  return *doc.layout;
}

}  // namespace host::embedded
