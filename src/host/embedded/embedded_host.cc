// The embedded host as its user holds it: opening documents into it, attaching to it, and
// reading back what the run left.

#include "host/embedded/embedded_host.h"

#include "host/embedded/objects.h"
#include "host/embedded/state.h"

namespace host::embedded {

using engine::model::CharProps;
using engine::model::MarkProps;
using engine::model::ParaProps;

namespace {

// The attributes of a paragraph mark with no formatting of its own.
std::shared_ptr<Attributes> PlainMark(std::shared_ptr<ParaProps> para) {
  auto a = std::make_shared<Attributes>();
  // The empty character properties are allocated all the same, because readers such as ReadChar
  // and WriteChar dereference props without testing it.
  a->props = std::make_shared<CharProps>();
  auto mark = std::make_shared<MarkProps>();
  mark->para = std::move(para);
  a->mark = mark;
  return a;
}

// The Normal template: the opened document's definitions and page setup, change tracking off;
// a new document starts as one empty paragraph whose mark carries the last section's page setup.
engine::model::Document NormalTemplateOf(const engine::model::Document& doc) {
  engine::model::Document normal;
  normal.defs = doc.defs;
  // The flag is read through the shared definitions first, so MutableDefs is asked for only when
  // there is something to change.
  if (normal.defs->settings.track_revisions) normal.MutableDefs().settings.track_revisions = false;
  // Needs a story with at least one character; Open sees to that by adding a missing final mark
  // before it calls this.
  const AttrPtr& last = doc.main.AttrsAt(doc.main.Length() - 1);
  auto para = std::make_shared<ParaProps>();
  if (last->mark && last->mark->para) para->section = last->mark->para->section;
  normal.main.Append(u"\r", PlainMark(para));
  return normal;
}

const Doc& Named(const EmbeddedHost::Impl& impl, const std::string& name) {
  auto d = impl.Find(name);
  if (!d) Fail(kErrNoSuchMember, "No open document is named " + name);
  return *d;
}

}  // namespace

LayoutFactory FixedMetricLayout(int units_per_line, int lines_per_page) {
  // Captured by value: the factory runs later, once for each layout wanted, when the parameters
  // are long gone.
  return [=] { return engine::layout::MakeFixedMetricLayout(units_per_line, lines_per_page); };
}

EmbeddedHost::EmbeddedHost(HostOptions options) : impl_(std::make_shared<Impl>(std::move(options))) {
  // The factory holds the host weakly, so the table of running objects does not keep Impl alive by
  // itself.
  std::weak_ptr<Impl> weak = impl_;
  objects_ = MakeObjectTable([weak] { return MakeApplication(weak); });
}

// Impl is shared and can outlive this object; the flag tells whoever still holds it that the host
// is gone.
EmbeddedHost::~EmbeddedHost() { impl_->shut_down = true; }

void EmbeddedHost::Open(engine::model::Document doc, const std::string& full_name, SelectionSpan selection) {
  // Every open story ends in a paragraph mark: "Hello" becomes "Hello\r", length 6, and an empty
  // story becomes a single mark. Later steps count on Length() being at least 1.
  if (doc.main.Empty() || doc.main.CharAt(doc.main.Length() - 1) != engine::model::kParagraphMark)
    doc.main.Append(u"\r", PlainMark(std::make_shared<ParaProps>()));
  // Only the first document shapes the template. This has to happen before AddDocument, which
  // takes the document by move.
  if (!impl_->have_template) {
    impl_->normal = NormalTemplateOf(doc);
    impl_->have_template = true;
  }
  auto d = impl_->AddDocument(std::move(doc), full_name);
  // The bounds begin as the whole story and are then narrowed, start first. The default selection
  // of 0 and 0 ends up as an insertion point at the top.
  Bounds b{0, d->Length()};
  SetStartOf(*d, b, selection.Start);
  SetEndOf(*d, b, selection.End);
  *d->selection = b;
}

host::Application EmbeddedHost::Application() { return objects_->GetObject("Word.Application"); }

host::ObjectTable& EmbeddedHost::Objects() { return *objects_; }

std::vector<std::string> EmbeddedHost::DocumentNames() const {
  std::vector<std::string> names;
  for (const auto& d : impl_->docs) names.push_back(d->name);
  return names;
}

const engine::model::Document& EmbeddedHost::Model(const std::string& name) const { return Named(*impl_, name).model; }

const engine::model::Document& EmbeddedHost::ActiveModel() const { return impl_->Active()->model; }

DocumentState EmbeddedHost::State(const std::string& name) const {
  const Doc& d = Named(*impl_, name);
  DocumentState s = d.recorded;
  // The selection moves with edits, so it is taken from the live bounds at the moment of the call,
  // not from the recorded state.
  s.selection = {d.selection->start, d.selection->end};
  return s;
}

ApplicationState EmbeddedHost::AppState() const { return impl_->app; }

std::vector<std::string> EmbeddedHost::EntryNames() const {
  std::vector<std::string> names;
  for (const auto& e : impl_->entries) names.push_back(e->name);
  return names;
}

const engine::model::Document& EmbeddedHost::Entry(const std::string& name) const {
  for (const auto& e : impl_->entries)
    if (e->name == name) return e->content;
  Fail(kErrNoSuchMember, "No AutoText entry is named " + name);
}

}  // namespace host::embedded
