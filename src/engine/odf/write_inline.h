#pragma once
// Paragraph content as OpenDocument XML: spans, links, notes and pictures, with the whitespace
// rules of ODF, by which a reader collapses each run of spaces to one and drops spaces at a
// paragraph's start. Internal to src/engine/odf.

#include <string>
#include <string_view>

#include "engine/model/attributes.h"
#include "engine/odf/write_text.h"

namespace engine::odf {

// The content of one paragraph, appended to one string.
class InlineOut {
 public:
  InlineOut(TextOut& out, std::string& xml) : out_(out), xml_(xml) {}

  // The characters of `text` with their attributes `a`; marks and breaks are left out, and
  // `skip_own_ref` leaves out a note's own reference.
  void Run(std::u16string_view text, const model::Attributes& a, bool skip_own_ref);
  // Ends the open span and link, before a change mark or the paragraph's end.
  void CloseAll();
  // `xml` after the open span and link are ended.
  void Raw(const std::string& xml);

 private:
  void FlushChunk();
  void FlushSpaces();
  // Opens the link and the span `a` needs, ending those it does not.
  void Open(const model::Attributes& a);
  void Note(const model::Attributes& a);
  void Object(const model::Attributes& a);

  TextOut& out_;
  std::string& xml_;
  std::u16string chunk_;
  std::string span_;
  const std::string* link_ = nullptr;
  int pending_spaces_ = 0;
  bool at_start_ = true, last_space_ = false;
};

}  // namespace engine::odf
