#pragma once
// Documents and the collection of open documents.

#include <cstdint>
#include <string>
#include <vector>

#include "host/constants.h"
#include "host/handle.h"
#include "host/range.h"

namespace host {

// Named arguments of Document.Range.
struct RangeArgs {
  std::int32_t Start = 0;
  std::int32_t End = 0;
};

// Named arguments of Document.Close.
struct CloseArgs {
  std::int32_t SaveChanges = wdDoNotSaveChanges;
};

class StoryRangesImpl {
 public:
  virtual ~StoryRangesImpl() = default;
  virtual std::int32_t Count() = 0;
  virtual host::Range Item(std::int32_t index) = 0;  // 1-based
};

// The stories of a document, each as a range over the whole of it: the main text first, then
// each footnote and each endnote in the order of their references, then each header and footer
// in the order of the first page it stands on. (Word lists the first story of each type and
// chains the others through NextStoryRange; here each note and each header or footer is a range
// of its own.) Information(wdActiveEndPageNumber) of a note's range is the page of its reference,
// of a header's or footer's the first page it stands on (0 for none).
class StoryRanges : public Handle<StoryRangesImpl> {
 public:
  using Handle::Handle;
  std::int32_t Count() const;
  host::Range Item(std::int32_t index) const;
  std::vector<host::Range> Enumerate() const;
};

class DocumentImpl {
 public:
  virtual ~DocumentImpl() = default;
  virtual std::string FullName() = 0;
  virtual std::string Name() = 0;
  virtual host::Range Content() = 0;
  virtual host::Range WholeRange() = 0;
  virtual host::Range PartRange(const RangeArgs& args) = 0;
  virtual host::StoryRanges StoryRanges() = 0;
  virtual bool TrackRevisions() = 0;
  virtual void SetTrackRevisions(bool value) = 0;
  virtual bool PrintRevisions() = 0;
  virtual void SetPrintRevisions(bool value) = 0;
  virtual bool ShowRevisions() = 0;
  virtual void SetShowRevisions(bool value) = 0;
  virtual void Repaginate() = 0;
  virtual void PrintOut() = 0;
  virtual void Close(const CloseArgs& args) = 0;
};

class Document : public Handle<DocumentImpl> {
 public:
  using Handle::Handle;
  std::string FullName() const;
  std::string Name() const;
  host::Range Content() const;
  host::Range Range() const;  // the whole main text
  host::Range Range(const RangeArgs& args) const;
  host::StoryRanges StoryRanges() const;
  bool TrackRevisions() const;
  void SetTrackRevisions(bool value) const;
  bool PrintRevisions() const;
  void SetPrintRevisions(bool value) const;
  bool ShowRevisions() const;
  void SetShowRevisions(bool value) const;
  void Repaginate() const;
  void PrintOut() const;
  void Close(const CloseArgs& args = {}) const;
};

class DocumentsImpl {
 public:
  virtual ~DocumentsImpl() = default;
  virtual Document Add() = 0;
  virtual std::int32_t Count() = 0;
  virtual Document Item(const std::string& name) = 0;  // by full name or by name
  virtual Document ItemAt(std::int32_t index) = 0;     // 1-based
};

class Documents : public Handle<DocumentsImpl> {
 public:
  using Handle::Handle;
  // A new blank document from the Normal template; it becomes the active document.
  Document Add() const;
  std::int32_t Count() const;
  Document Item(const std::string& name) const;
  Document Item(std::int32_t index) const;
  Document operator()(const std::string& name) const { return Item(name); }
};

}  // namespace host
