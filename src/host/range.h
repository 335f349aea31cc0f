#pragma once
// A range of one story of a document (the main text unless it came from StoryRanges): Start inclusive, End exclusive, character positions.
// Ranges are live: their bounds follow edits of the document.

#include <cstdint>
#include <string>

#include "host/formatting.h"
#include "host/comment.h"
#include "host/handle.h"
#include "host/revision.h"

namespace host {

class ParagraphsImpl {
 public:
  virtual ~ParagraphsImpl() = default;
  virtual std::int32_t Count() = 0;
};

class Paragraphs : public Handle<ParagraphsImpl> {
 public:
  using Handle::Handle;
  std::int32_t Count() const;
};

// The members a range and the selection have alike.
class SpanImpl {
 public:
  virtual ~SpanImpl() = default;
  virtual std::int32_t Start() = 0;
  virtual void SetStart(std::int32_t value) = 0;
  virtual std::int32_t End() = 0;
  virtual void SetEnd(std::int32_t value) = 0;
  virtual std::string Text() = 0;  // UTF-8; a paragraph mark reads as "\r", a cell or row mark as "\r\a"
  virtual std::int32_t Information(std::int32_t type) = 0;  // booleans as True/False
  virtual void InsertAfter(const std::string& text) = 0;
  virtual void InsertBefore(const std::string& text) = 0;
  virtual host::Font Font() = 0;
};

class RangeImpl : public SpanImpl {
 public:
  virtual host::Revisions Revisions() = 0;
  // The comments anchored on characters of the range, in the order their anchors start. A host
  // that keeps no comments has none.
  virtual std::vector<CommentInfo> Comments() { return {}; }
  virtual host::Paragraphs Paragraphs() = 0;
  virtual void Delete() = 0;
  virtual std::int32_t Bold() = 0;
  virtual void SetBold(bool value) = 0;
  virtual host::ParagraphFormat ParagraphFormat() = 0;
  virtual host::Borders Borders() = 0;
  // The story the range lies in (wdMainTextStory, wdFootnotesStory, ...).
  virtual std::int32_t StoryType() { return wdMainTextStory; }
  // Widens the range to whole units (wdParagraph, wdSentence, wdRow; wdLine too, from the
  // layout of its story); returns how many characters it gained.
  virtual std::int32_t Expand(std::int32_t unit) = 0;
};

// The names under which the call hook sees the shared members of one kind of span.
struct SpanMembers {
  const char* Start;
  const char* SetStart;
  const char* End;
  const char* SetEnd;
  const char* Text;
  const char* Information;
  const char* InsertAfter;
  const char* InsertBefore;
  const char* Font;
};

// The handle members a range and the selection have alike, each passing the call hook under
// the name `kNames` gives it.
template <class ImplT, const SpanMembers& kNames>
class SpanHandle : public Handle<ImplT> {
 public:
  using Handle<ImplT>::Handle;
  std::int32_t Start() const { return this->Get(kNames.Start).Start(); }
  void SetStart(std::int32_t value) const { this->Get(kNames.SetStart).SetStart(value); }
  std::int32_t End() const { return this->Get(kNames.End).End(); }
  void SetEnd(std::int32_t value) const { this->Get(kNames.SetEnd).SetEnd(value); }
  std::string Text() const { return this->Get(kNames.Text).Text(); }
  std::int32_t Information(std::int32_t type) const { return this->Get(kNames.Information).Information(type); }
  // Both extend the range (the selection) they are called on over the new text.
  void InsertAfter(const std::string& text) const { this->Get(kNames.InsertAfter).InsertAfter(text); }
  void InsertBefore(const std::string& text) const { this->Get(kNames.InsertBefore).InsertBefore(text); }
  host::Font Font() const { return this->Get(kNames.Font).Font(); }
};

inline constexpr SpanMembers kRangeMembers{"Range.Start",       "Range.Start=",       "Range.End",
                                           "Range.End=",        "Range.Text",         "Range.Information",
                                           "Range.InsertAfter", "Range.InsertBefore", "Range.Font"};

class Range : public SpanHandle<RangeImpl, kRangeMembers> {
 public:
  using SpanHandle::SpanHandle;
  host::Revisions Revisions() const;
  std::vector<CommentInfo> Comments() const;
  host::Paragraphs Paragraphs() const;
  void Delete() const;
  std::int32_t Bold() const;
  void SetBold(bool value) const;
  host::ParagraphFormat ParagraphFormat() const;
  host::Borders Borders() const;
  std::int32_t StoryType() const;
  std::int32_t Expand(std::int32_t unit) const;
};

}  // namespace host
