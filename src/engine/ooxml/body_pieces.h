#pragma once
// A long main part read as it is inflated: its body cut between top-level paragraphs and
// tables, each piece parsed on its own (on threads to spare, ahead of the reader) and handed
// out in order, so that neither the part's whole text nor its whole XML tree is ever held.

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/ooxml/docx_reader.h"
#include "engine/ooxml/package.h"
#include "engine/ooxml/read_document.h"
#include "engine/ooxml/read_xml.h"

namespace engine::ooxml {

// Cuts the text of a main part, fed as it arrives, into the text before its body (up to and
// with the body's start tag), pieces of the body that end after a top-level paragraph or table
// and hold at least `piece` bytes each (the last one takes in the piece before it, so that it
// holds the body's last paragraph or table as well as its w:sectPr), and the text from the
// body's end tag on. A light scan of the markup; where anything looks unusual (a DOCTYPE,
// unbalanced tags, a part that ends inside its body) it stops, and the part is to be parsed whole.
class BodyCutter {
 public:
  explicit BodyCutter(std::size_t piece) : piece_(piece) {}
  // Feeds the next bytes of the part; `end` when they are its last. False once the markup
  // looked unusual.
  bool Feed(std::string_view bytes, bool end);
  bool unusual() const { return unusual_; }
  // The text before the body, with the body's start tag; empty until that tag has been seen.
  const std::string& head() const { return head_; }
  // The end tags that close the body and the root element, as the part names them.
  std::string Closers() const { return "</" + body_name_ + "></" + root_name_ + ">"; }
  // The pieces cut and not yet taken, in order; once ended(), the last of them ends the body.
  std::deque<std::string>& pieces() { return pieces_; }
  // Whether the body's end tag was seen; `tail` is the text from it on.
  bool ended() const { return ended_; }
  const std::string& tail() const { return tail_; }

 private:
  void Scan(bool end);
  void Cut(std::size_t at);
  std::size_t piece_;
  std::string buf_;  // the text not cut off yet, from the current piece's start
  std::size_t scan_ = 0;
  int depth_ = 0;
  bool in_body_ = false, ended_ = false, unusual_ = false;
  std::string head_, tail_, root_name_, body_name_;
  std::optional<std::string> held_;
  std::deque<std::string> pieces_;
};

// Reads the main part `name` in pieces. The threads (engine::Jobs()) change only how far ahead
// of the caller the inflating and parsing run, never what is handed out.
class BodyPieceReader {
 public:
  BodyPieceReader(Package& pkg, std::string name, const ReadLimits& limits);
  ~BodyPieceReader();
  BodyPieceReader(const BodyPieceReader&) = delete;
  BodyPieceReader& operator=(const BodyPieceReader&) = delete;

  // The text before the body closed and parsed; null when the part is to be read whole (its
  // markup looked unusual before the body, or it could not be cut). Called once, first.
  // Throws InputError when the part cannot be read.
  std::unique_ptr<XmlPart> Head();
  // Each piece parsed is walked with `walk` (its body element, and whether it ends the body) on
  // the thread that parsed it, or in Next when none did. Set once, after Head.
  using Walk = std::function<std::shared_ptr<BodyFragment>(const pugi::xml_node& body, bool last)>;
  void WalkWith(Walk walk);
  struct Piece {
    std::unique_ptr<XmlPart> xml;  // null after the last piece, or when the part is to be read whole
    bool whole = false;            // the part is to be read whole after all
    std::shared_ptr<BodyFragment> walked;  // with WalkWith, the piece walked
  };
  // The next piece, parsed as the head, the piece and the closers. After the last one, the
  // part's text around its body is checked as the part's own; a piece or that text that does not
  // parse, or markup found unusual, gives `whole`. Throws InputError when the part cannot be read.
  Piece Next();

 private:
  struct Shared;
  std::unique_ptr<Shared> s_;
};

}  // namespace engine::ooxml
