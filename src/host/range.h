#pragma once
// A range of a document's main text: Start inclusive, End exclusive, character positions.
// Ranges are live: their bounds follow edits of the document.

#include <cstdint>
#include <string>

#include "host/formatting.h"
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

class RangeImpl {
 public:
  virtual ~RangeImpl() = default;
  virtual std::int32_t Start() = 0;
  virtual void SetStart(std::int32_t value) = 0;
  virtual std::int32_t End() = 0;
  virtual void SetEnd(std::int32_t value) = 0;
  virtual std::string Text() = 0;  // UTF-8; a paragraph mark reads as "\r", a cell or row mark as "\r\a"
  virtual host::Revisions Revisions() = 0;
  virtual host::Paragraphs Paragraphs() = 0;
  virtual std::int32_t Information(std::int32_t type) = 0;  // booleans as True/False
  virtual void InsertAfter(const std::string& text) = 0;
  virtual void InsertBefore(const std::string& text) = 0;
  virtual void Delete() = 0;
  virtual std::int32_t Bold() = 0;
  virtual void SetBold(bool value) = 0;
  virtual host::Font Font() = 0;
  virtual host::ParagraphFormat ParagraphFormat() = 0;
  virtual host::Borders Borders() = 0;
};

class Range : public Handle<RangeImpl> {
 public:
  using Handle::Handle;
  std::int32_t Start() const;
  void SetStart(std::int32_t value) const;
  std::int32_t End() const;
  void SetEnd(std::int32_t value) const;
  std::string Text() const;
  host::Revisions Revisions() const;
  host::Paragraphs Paragraphs() const;
  std::int32_t Information(std::int32_t type) const;
  // Both extend this range over the new text.
  void InsertAfter(const std::string& text) const;
  void InsertBefore(const std::string& text) const;
  void Delete() const;
  std::int32_t Bold() const;
  void SetBold(bool value) const;
  host::Font Font() const;
  host::ParagraphFormat ParagraphFormat() const;
  host::Borders Borders() const;
};

}  // namespace host
