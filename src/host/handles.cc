// The handles' members: each passes the call hook, checks for Nothing, and forwards.

#include "host/host.h"

namespace host {

// One slot per thread, starting as null on each. A hook set on one thread is not seen by calls
// made on another.
thread_local CallHook* detail::current_hook = nullptr;

// Returns the hook that was in place so the caller can put it back, which lets hooks nest: set B
// over A, keep the returned A, and pass A in again when done. The slot is a plain pointer and
// takes no ownership, so a hook must outlive the time it is installed. Only the calling thread is
// affected.
CallHook* SetCallHook(CallHook* hook) {
  CallHook* previous = detail::current_hook;
  detail::current_hook = hook;
  return previous;
}

// A table with nothing running, so any prog_id ends in error 429 and no Application is returned.
// The view is copied into a std::string to build the message.
Application EmptyObjectTable::GetObject(std::string_view prog_id) {
  throw Error(kErrCannotCreateObject, "ActiveX component can't create object: no running " + std::string(prog_id));
}

// Font
std::int32_t Font::Bold() const { return Get("Font.Bold").Bold(); }
// A setter enters under the property's name with "=" added, so a hook can tell a write
// ("Font.Bold=") from a read ("Font.Bold"). The same string ends the message of the error thrown
// on Nothing, so keep the spelling in step with the member when adding or renaming one.
void Font::SetBold(bool value) const { Get("Font.Bold=").SetBold(value); }
std::int32_t Font::Underline() const { return Get("Font.Underline").Underline(); }
// The value goes on unchanged; turning -1 into a single underline is left to the implementation.
void Font::SetUnderline(std::int32_t value) const { Get("Font.Underline=").SetUnderline(value); }
std::int32_t Font::StrikeThrough() const { return Get("Font.StrikeThrough").StrikeThrough(); }
void Font::SetStrikeThrough(bool value) const { Get("Font.StrikeThrough=").SetStrikeThrough(value); }
float Font::Size() const { return Get("Font.Size").Size(); }
void Font::SetSize(float points) const { Get("Font.Size=").SetSize(points); }

// ParagraphFormat, Borders, Border
std::int32_t ParagraphFormat::Alignment() const { return Get("ParagraphFormat.Alignment").Alignment(); }
void ParagraphFormat::SetAlignment(std::int32_t value) const { Get("ParagraphFormat.Alignment=").SetAlignment(value); }
std::int32_t Border::LineStyle() const { return Get("Border.LineStyle").LineStyle(); }
void Border::SetLineStyle(std::int32_t value) const { Get("Border.LineStyle=").SetLineStyle(value); }
bool Borders::Enable() const { return Get("Borders.Enable").Enable(); }
void Borders::SetEnable(bool value) const { Get("Borders.Enable=").SetEnable(value); }
// The index is not checked here, so a bad one is the implementation's to refuse.
// Borders::operator() also ends up here.
Border Borders::Item(std::int32_t index) const { return Get("Borders.Item").Item(index); }

// Revision, Revisions
std::int32_t Revision::Type() const { return Get("Revision.Type").Type(); }
std::string Revision::Author() const { return Get("Revision.Author").Author(); }
// The optional is passed on as it comes, so callers must allow for a revision without a date.
std::optional<DateTime> Revision::Date() const { return Get("Revision.Date").Date(); }
bool Revision::IsMove() const { return Get("Revision.IsMove").IsMove(); }
std::vector<Authorship> Revision::CoveredInsertions() const {
  return Get("Revision.CoveredInsertions").CoveredInsertions();
}
// The interface calls this GetRange, but hooks and error texts see the public name Revision.Range.
host::Range Revision::Range() const { return Get("Revision.Range").GetRange(); }
std::int32_t Revisions::Count() const { return Get("Revisions.Count").Count(); }
Revision Revisions::Item(std::int32_t index) const { return Get("Revisions.Item").Item(index); }
// Collects the items through the implementation's own Count and Item, with indexes from 1: a count
// of 3 asks for Item(1), Item(2) and Item(3), and a count of 0 gives an empty vector. The count is
// read once, so the collection must not shrink while the loop runs. It must not be negative
// either, since the cast would turn -1 into a huge size and reserve would throw.
std::vector<Revision> RevisionsImpl::All() {
  std::vector<Revision> items;
  const std::int32_t n = Count();
  items.reserve(static_cast<std::size_t>(n));
  for (std::int32_t i = 1; i <= n; ++i) items.push_back(Item(i));
  return items;
}
// _NewEnum is the name automation gives to the member behind For Each. The whole walk passes the
// hook once here, as All runs on the implementation and not through the handle. The result is a
// snapshot of handles: the vector does not grow or shrink with the collection, though its handles
// still share the host's objects.
std::vector<Revision> Revisions::Enumerate() const { return Get("Revisions._NewEnum").All(); }

// Paragraphs, Range
std::int32_t Paragraphs::Count() const { return Get("Paragraphs.Count").Count(); }
// The outer call checks this range only. The handle it returns makes its own check when used, so a
// chain such as range.Revisions().Count() passes the hook twice, as Range.Revisions and then
// Revisions.Count.
host::Revisions Range::Revisions() const { return Get("Range.Revisions").Revisions(); }
std::vector<CommentInfo> Range::Comments() const { return Get("Range.Comments").Comments(); }
host::Paragraphs Range::Paragraphs() const { return Get("Range.Paragraphs").Paragraphs(); }
void Range::Delete() const { Get("Range.Delete").Delete(); }
std::int32_t Range::Bold() const { return Get("Range.Bold").Bold(); }
void Range::SetBold(bool value) const { Get("Range.Bold=").SetBold(value); }
host::ParagraphFormat Range::ParagraphFormat() const { return Get("Range.ParagraphFormat").ParagraphFormat(); }
host::Borders Range::Borders() const { return Get("Range.Borders").Borders(); }
std::int32_t Range::StoryType() const { return Get("Range.StoryType").StoryType(); }
std::int32_t Range::Expand(std::int32_t unit) const { return Get("Range.Expand").Expand(unit); }

// Selection
host::Range Selection::Range() const { return Get("Selection.Range").Range(); }
void Selection::Collapse(std::int32_t direction) const { Get("Selection.Collapse").Collapse(direction); }
void Selection::WholeStory() const { Get("Selection.WholeStory").WholeStory(); }
// The argument structs of the selection's movement members are handed on unread; defaults and
// valid units are settled by the implementation. The returned number is likewise the
// implementation's own.
std::int32_t Selection::HomeKey(const HomeKeyArgs& args) const { return Get("Selection.HomeKey").HomeKey(args); }
std::int32_t Selection::StartOf(const UnitExtend& args) const { return Get("Selection.StartOf").StartOf(args); }
std::int32_t Selection::EndOf(const UnitExtend& args) const { return Get("Selection.EndOf").EndOf(args); }
std::int32_t Selection::MoveLeft(const MoveArgs& args) const { return Get("Selection.MoveLeft").MoveLeft(args); }
std::int32_t Selection::MoveRight(const MoveArgs& args) const { return Get("Selection.MoveRight").MoveRight(args); }
host::Range Selection::GoTo(const GoToArgs& args) const { return Get("Selection.GoTo").GoTo(args); }
Revision Selection::NextRevision(bool Wrap) const { return Get("Selection.NextRevision").NextRevision(Wrap); }

// Document, Documents
std::string Document::FullName() const { return Get("Document.FullName").FullName(); }
std::string Document::Name() const { return Get("Document.Name").Name(); }
host::Range Document::Content() const { return Get("Document.Content").Content(); }
host::Range Document::Range() const { return Get("Document.Range").WholeRange(); }
// Both overloads enter as Document.Range, so a hook cannot tell them apart by name. The interface
// uses two names instead, WholeRange without arguments and PartRange with them.
host::Range Document::Range(const RangeArgs& args) const { return Get("Document.Range").PartRange(args); }
host::StoryRanges Document::StoryRanges() const { return Get("Document.StoryRanges").StoryRanges(); }
std::int32_t StoryRanges::Count() const { return Get("StoryRanges.Count").Count(); }
host::Range StoryRanges::Item(std::int32_t index) const { return Get("StoryRanges.Item").Item(index); }
// Takes the implementation once, so a Nothing handle fails before the loop and the hook sees one
// _NewEnum call. Going through the handle's Count and Item would pass it n + 1 times, 4 for three
// stories. The indexes run from 1 to n as positions in the collection.
std::vector<host::Range> StoryRanges::Enumerate() const {
  // The reference stays good during the loop because this handle's shared_ptr keeps the object
  // alive.
  StoryRangesImpl& impl = Get("StoryRanges._NewEnum");
  std::vector<host::Range> items;
  const std::int32_t n = impl.Count();
  for (std::int32_t i = 1; i <= n; ++i) items.push_back(impl.Item(i));
  return items;
}
bool Document::TrackRevisions() const { return Get("Document.TrackRevisions").TrackRevisions(); }
void Document::SetTrackRevisions(bool value) const { Get("Document.TrackRevisions=").SetTrackRevisions(value); }
bool Document::PrintRevisions() const { return Get("Document.PrintRevisions").PrintRevisions(); }
void Document::SetPrintRevisions(bool value) const { Get("Document.PrintRevisions=").SetPrintRevisions(value); }
bool Document::ShowRevisions() const { return Get("Document.ShowRevisions").ShowRevisions(); }
void Document::SetShowRevisions(bool value) const { Get("Document.ShowRevisions=").SetShowRevisions(value); }
void Document::Repaginate() const { Get("Document.Repaginate").Repaginate(); }
void Document::PrintOut() const { Get("Document.PrintOut").PrintOut(); }
void Document::Close(const CloseArgs& args) const { Get("Document.Close").Close(args); }
Document Documents::Add() const { return Get("Documents.Add").Add(); }
std::int32_t Documents::Count() const { return Get("Documents.Count").Count(); }
Document Documents::Item(const std::string& name) const { return Get("Documents.Item").Item(name); }
// Lookup by number goes to ItemAt and lookup by name to Item, yet both report Documents.Item to
// the hook, as one automation member taking either kind of index.
Document Documents::Item(std::int32_t index) const { return Get("Documents.Item").ItemAt(index); }

// AutoText
std::string AutoTextEntry::Name() const { return Get("AutoTextEntry.Name").Name(); }
std::string AutoTextEntry::Value() const { return Get("AutoTextEntry.Value").Value(); }
Range AutoTextEntry::Insert(const InsertEntryArgs& args) const { return Get("AutoTextEntry.Insert").Insert(args); }
void AutoTextEntry::Delete() const { Get("AutoTextEntry.Delete").Delete(); }
AutoTextEntry AutoTextEntries::Add(const AddEntryArgs& args) const { return Get("AutoTextEntries.Add").Add(args); }
std::int32_t AutoTextEntries::Count() const { return Get("AutoTextEntries.Count").Count(); }
AutoTextEntry AutoTextEntries::Item(const std::string& name) const { return Get("AutoTextEntries.Item").Item(name); }
AutoTextEntry AutoTextEntries::Item(std::int32_t index) const { return Get("AutoTextEntries.Item").ItemAt(index); }
// The same walk as StoryRanges::Enumerate, but it must call ItemAt: Item on this interface looks
// an entry up by name. With two entries it asks for ItemAt(1) and ItemAt(2).
std::vector<AutoTextEntry> AutoTextEntries::Enumerate() const {
  AutoTextEntriesImpl& impl = Get("AutoTextEntries._NewEnum");
  std::vector<AutoTextEntry> items;
  const std::int32_t n = impl.Count();
  for (std::int32_t i = 1; i <= n; ++i) items.push_back(impl.ItemAt(i));
  return items;
}
host::AutoTextEntries Template::AutoTextEntries() const { return Get("Template.AutoTextEntries").AutoTextEntries(); }

// Window, Pane, View
bool View::ShowFieldCodes() const { return Get("View.ShowFieldCodes").ShowFieldCodes(); }
void View::SetShowFieldCodes(bool value) const { Get("View.ShowFieldCodes=").SetShowFieldCodes(value); }
bool View::ShowParagraphs() const { return Get("View.ShowParagraphs").ShowParagraphs(); }
void View::SetShowParagraphs(bool value) const { Get("View.ShowParagraphs=").SetShowParagraphs(value); }
bool View::ShowSpaces() const { return Get("View.ShowSpaces").ShowSpaces(); }
void View::SetShowSpaces(bool value) const { Get("View.ShowSpaces=").SetShowSpaces(value); }
std::int32_t View::Type() const { return Get("View.Type").Type(); }
// No range test happens at this level. In the embedded host, ViewObj accepts 1 to 7 and fails with
// kErrBadParameter otherwise.
void View::SetType(std::int32_t value) const { Get("View.Type=").SetType(value); }
// The embedded host builds a new view object on each call, so two results compare as different
// objects even though they show the same document settings.
host::View Pane::View() const { return Get("Pane.View").View(); }
host::View Window::View() const { return Get("Window.View").View(); }
Pane Window::ActivePane() const { return Get("Window.ActivePane").ActivePane(); }
std::int32_t Window::WindowState() const { return Get("Window.WindowState").WindowState(); }
// The embedded host accepts 0 to 2 here and checks that the document is open before it checks the
// value.
void Window::SetWindowState(std::int32_t value) const { Get("Window.WindowState=").SetWindowState(value); }

// Options
std::int32_t Options::InsertedTextMark() const { return Get("Options.InsertedTextMark").Get(RevisionOption::InsertedTextMark); }
// The option members share one pair of interface functions, Get and Set, chosen by a
// RevisionOption key. The outer Get is the handle's own, taking the member name; the Get or Set
// after it belongs to the implementation. Member name, hook string and key must agree on each
// line, because a mismatched key would still compile and would quietly read or write another
// option.
void Options::SetInsertedTextMark(std::int32_t v) const { Get("Options.InsertedTextMark=").Set(RevisionOption::InsertedTextMark, v); }
std::int32_t Options::InsertedTextColor() const { return Get("Options.InsertedTextColor").Get(RevisionOption::InsertedTextColor); }
void Options::SetInsertedTextColor(std::int32_t v) const { Get("Options.InsertedTextColor=").Set(RevisionOption::InsertedTextColor, v); }
std::int32_t Options::DeletedTextMark() const { return Get("Options.DeletedTextMark").Get(RevisionOption::DeletedTextMark); }
void Options::SetDeletedTextMark(std::int32_t v) const { Get("Options.DeletedTextMark=").Set(RevisionOption::DeletedTextMark, v); }
std::int32_t Options::DeletedTextColor() const { return Get("Options.DeletedTextColor").Get(RevisionOption::DeletedTextColor); }
void Options::SetDeletedTextColor(std::int32_t v) const { Get("Options.DeletedTextColor=").Set(RevisionOption::DeletedTextColor, v); }
std::int32_t Options::RevisedPropertiesMark() const { return Get("Options.RevisedPropertiesMark").Get(RevisionOption::RevisedPropertiesMark); }
void Options::SetRevisedPropertiesMark(std::int32_t v) const { Get("Options.RevisedPropertiesMark=").Set(RevisionOption::RevisedPropertiesMark, v); }
std::int32_t Options::RevisedPropertiesColor() const { return Get("Options.RevisedPropertiesColor").Get(RevisionOption::RevisedPropertiesColor); }
void Options::SetRevisedPropertiesColor(std::int32_t v) const { Get("Options.RevisedPropertiesColor=").Set(RevisionOption::RevisedPropertiesColor, v); }
std::int32_t Options::RevisedLinesMark() const { return Get("Options.RevisedLinesMark").Get(RevisionOption::RevisedLinesMark); }
void Options::SetRevisedLinesMark(std::int32_t v) const { Get("Options.RevisedLinesMark=").Set(RevisionOption::RevisedLinesMark, v); }
std::int32_t Options::RevisedLinesColor() const { return Get("Options.RevisedLinesColor").Get(RevisionOption::RevisedLinesColor); }
void Options::SetRevisedLinesColor(std::int32_t v) const { Get("Options.RevisedLinesColor=").Set(RevisionOption::RevisedLinesColor, v); }

// Application
Document Application::ActiveDocument() const { return Get("Application.ActiveDocument").ActiveDocument(); }
// Like the other object-returning members below, this gives back a handle that may be passed
// around and copied freely; copies refer to the same window object.
Window Application::ActiveWindow() const { return Get("Application.ActiveWindow").ActiveWindow(); }
host::Selection Application::Selection() const { return Get("Application.Selection").Selection(); }
host::Documents Application::Documents() const { return Get("Application.Documents").Documents(); }
host::Options Application::Options() const { return Get("Application.Options").Options(); }
Template Application::NormalTemplate() const { return Get("Application.NormalTemplate").NormalTemplate(); }
bool Application::Visible() const { return Get("Application.Visible").Visible(); }
void Application::SetVisible(bool value) const { Get("Application.Visible=").SetVisible(value); }
bool Application::ScreenUpdating() const { return Get("Application.ScreenUpdating").ScreenUpdating(); }
// The flag is only forwarded. Nothing is remembered in the handle, so a later ScreenUpdating()
// asks the implementation again.
void Application::SetScreenUpdating(bool value) const { Get("Application.ScreenUpdating=").SetScreenUpdating(value); }
void Application::ScreenRefresh() const { Get("Application.ScreenRefresh").ScreenRefresh(); }

}  // namespace host
