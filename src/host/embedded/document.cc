// Documents: one open document, and the collection of open documents.

#include "host/embedded/objects.h"

namespace host::embedded {

namespace {

// Every member checks that the document is open before using it, directly or, for Content, through
// WholeRange. The object shares ownership of the document, so the check still has something to
// look at after closing.
class DocumentObj : public DocumentImpl {
 public:
  DocumentObj(HostPtr host, DocPtr doc) : host_(std::move(host)), doc_(std::move(doc)) {}
  std::string FullName() override { return Open(), doc_->full_name; }
  std::string Name() override { return Open(), doc_->name; }
  host::Range Content() override { return WholeRange(); }
  host::Range WholeRange() override {
    Open();
    // The end is the story's full length, so the range takes in the final paragraph mark.
    return MakeRange(host_, doc_, 0, doc_->Length());
  }
  host::Range PartRange(const RangeArgs& args) override {
    Open();
    // The bounds begin as the whole main story and are local: the arguments narrow them without
    // touching the selection. The start is applied first, so the end is set against a start
    // already in place.
    Bounds b{0, doc_->Length()};
    SetStartOf(*doc_, b, args.Start);
    SetEndOf(*doc_, b, args.End);
    return MakeRange(host_, doc_, b.start, b.end);
  }
  host::StoryRanges StoryRanges() override { return Open(), MakeStoryRanges(host_, doc_); }
  bool TrackRevisions() override { return Open(), doc_->recorded.track_revisions; }
  void SetTrackRevisions(bool v) override {
    Open();
    // This flag is the one Replace reads to choose between tracked and plain edits; the model's
    // setting is kept in step with it.
    doc_->recorded.track_revisions = v;
    // MutableDefs is called only for a real change. Captured copies share the definitions, and
    // AddMissingStyles skips its style search while both pointers are the same.
    if (doc_->model.defs->settings.track_revisions != v) doc_->model.MutableDefs().settings.track_revisions = v;
  }
  bool PrintRevisions() override { return Open(), doc_->recorded.print_revisions; }
  void SetPrintRevisions(bool v) override { Open(), doc_->recorded.print_revisions = v; }
  bool ShowRevisions() override { return Open(), doc_->recorded.show_revisions; }
  void SetShowRevisions(bool v) override { Open(), doc_->recorded.show_revisions = v; }
  void Repaginate() override {
    Open();
    // Pages are laid out when they are first asked for, from the text as it then stands; so
    // repaginating only needs a layout to be there, not its pages now.
    if (!host_->options.layout) Fail(kErrCommandFailed, "No page layout is available in this word processor");
    ++doc_->recorded.repaginate_calls;
  }
  void PrintOut() override {
    Open();
    // Checked before the layout is asked for, so that no layout work is done when nothing can
    // print it.
    if (!host_->options.printer) Fail(kErrCommandFailed, "No printer is available");
    engine::layout::DocumentLayout& layout = host_->Layout(*doc_);
    // The revision flags are read at this moment, so changing them later affects the next print
    // only.
    RevisionDisplay display{doc_->recorded.show_revisions, doc_->recorded.print_revisions, host_->app.options};
    host_->options.printer(PrintJob{doc_->model, layout, doc_->name, display});
    // Counted once the printer has returned; a print that throws is not counted.
    ++doc_->recorded.print_calls;
  }
  void Close(const CloseArgs& args) override {
    Open();
    // Any other value fails before the document is touched, leaving it open.
    if (args.SaveChanges != wdDoNotSaveChanges)
      Fail(kErrCommandFailed, "The embedded host does not save documents; close with wdDoNotSaveChanges");
    host_->CloseDocument(doc_);
  }

 private:
  void Open() const { CheckOpen(*doc_); }
  HostPtr host_;
  DocPtr doc_;
};

class DocumentsObj : public DocumentsImpl {
 public:
  explicit DocumentsObj(HostPtr host) : host_(std::move(host)) {}
  Document Add() override {
    // A copy, so that moving it into the new document leaves the host's `normal` whole for the
    // next Add.
    engine::model::Document blank = host_->normal;
    return MakeDocument(host_, host_->AddDocument(std::move(blank), ""));
  }
  std::int32_t Count() override { return static_cast<std::int32_t>(host_->docs.size()); }
  Document Item(const std::string& name) override {
    DocPtr doc = host_->Find(name);
    if (!doc) Fail(kErrNoSuchMember, "No open document is named " + name);
    return MakeDocument(host_, doc);
  }
  Document ItemAt(std::int32_t index) override { return MakeDocument(host_, MemberAt(host_->docs, index)); }

 private:
  HostPtr host_;
};

}  // namespace

// Each call makes a new object, so two objects for one document are equal in effect but not the
// same pointer.
host::Document MakeDocument(HostPtr host, DocPtr doc) {
  return host::Document(std::make_shared<DocumentObj>(std::move(host), std::move(doc)));
}

host::Documents MakeDocuments(HostPtr host) { return host::Documents(std::make_shared<DocumentsObj>(std::move(host))); }

}  // namespace host::embedded
