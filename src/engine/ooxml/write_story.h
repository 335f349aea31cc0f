#pragma once
// Writing a story as WordprocessingML block content: paragraphs with their runs, tables with
// their rows and cells, revisions as w:ins / w:del containers and change elements, objects with
// their parts, note references.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/model/story.h"
#include "engine/ooxml/write_package.h"
#include "engine/ooxml/write_props.h"
#include "engine/ooxml/write_xml.h"

namespace engine::ooxml {

// What the parts of one package share while they are written.
struct WriteState {
  RevisionIds ids;
  RawChildren raw;
  OutParts parts;
  std::set<std::string> prefixes;           // prefixes used by kept object XML
  std::set<std::string> styles;             // style ids the text names
  std::set<int> nums;                       // numbering instances the text names
  int drawing_ids = 0;                      // wp:docPr ids given out, unique in the package
  std::set<int> comments;                   // comments the text written anchors

  // The prefixes a part must declare beyond the known ones: those of objects and kept XML.
  std::set<std::string> AllPrefixes() const {
    std::set<std::string> all = prefixes;
    all.insert(raw.prefixes().begin(), raw.prefixes().end());
    return all;
  }
};

enum class StoryKind { Main, Footnote, Endnote };

class StoryWriter {
 public:
  // `part` is the name of the part being written ("word/document.xml"), `rels` its
  // relationships; `header_rel` gives ids for the header and footer parts sections name.
  StoryWriter(WriteState& state, PartRels& rels, std::string part, StoryKind kind, PartRelId header_rel);

  // The paragraphs and tables of `story`. With `body_section` set, the section carried by the
  // story's final paragraph mark is not written in its paragraph but left in *body_section for
  // the w:body's own w:sectPr.
  void WriteBlocks(XmlWriter& w, const model::Story& story,
                   std::shared_ptr<const model::SectionProps>* body_section = nullptr,
                   std::shared_ptr<const model::PropertyChange>* body_section_change = nullptr);

  // Called after each paragraph and table at the top level of the story, where the text
  // written so far is whole elements: a large part is handed on from there as it grows.
  std::function<void()> after_block;

  // The w:sectPr of the body.
  void WriteBodySection(XmlWriter& w, const model::SectionProps& s, const model::PropertyChange* change);

 private:
  struct Mark {
    model::Pos pos;
    const model::Attributes* attrs;
    model::MarkKind kind;
    int depth;
  };

  void Blocks(XmlWriter& w, std::size_t b, std::size_t e, int depth);
  std::size_t Table(XmlWriter& w, std::size_t b, std::size_t e, int depth);
  void Row(XmlWriter& w, std::size_t b, std::size_t row_mark, int depth);
  void Paragraph(XmlWriter& w, std::size_t i);
  void Runs(XmlWriter& w, model::Pos start, model::Pos end);
  // A revision's element, opened and closed; a move's stands between the range marks that name
  // it (`range` keeps their id from the opening to the closing).
  void OpenRevision(XmlWriter& w, const model::RevisionMark& m, bool deletion, int& range);
  void CloseRevision(XmlWriter& w, const model::RevisionMark& m, bool deletion, int range);
  void OpenHyperlink(XmlWriter& w, const std::string& link);
  // A run's content; its text up to the end of `text` is held (pending_), where the next piece
  // of the same run (one cut by a leaf boundary) continues it, so that text that is one run is
  // one w:t. FlushText writes what is held.
  void RunContent(XmlWriter& w, std::u16string_view text, model::Pos start, bool deleted);
  void HoldText(std::u16string_view piece, bool deleted, bool doubled);
  void FlushText(XmlWriter& w);
  void TextElement(XmlWriter& w, std::u16string_view text, bool deleted, bool doubled);
  // Closes the comment ranges open now that `next` (the comments of the next character, or
  // null) does not continue, each with its reference; opens those `next` starts.
  void CommentMarks(XmlWriter& w, const std::vector<int>* next, bool open_new);
  void Object(XmlWriter& w, const model::ObjectData& object);
  void EmitObject(XmlWriter& w, const std::string& xml);
  void Note(XmlWriter& w, const model::NoteRef& note);
  void NoteStyles(const model::Attributes& a);
  void NoteParaStyles(const model::ParaProps& p);
  std::string HyperlinkRel(const std::string& target);
  std::size_t RowEnd(std::size_t from, std::size_t e, int depth) const;

  WriteState& state_;
  PartRels& rels_;
  std::string part_;
  StoryKind kind_;
  PartRelId header_rel_;
  const model::Story* story_ = nullptr;
  // The runs of story_, paragraph after paragraph.
  std::optional<model::Story::RunCursor> cursor_;
  std::vector<Mark> marks_;
  std::size_t final_mark_ = static_cast<std::size_t>(-1);  // whose section goes to the body
  std::map<std::string, std::string> hyperlinks_;          // target -> relationship id
  std::map<const model::ObjectData*, std::string> objects_;  // written XML per object
  std::vector<int> open_comments_;                          // ascending, as Attributes::comments
  const model::CharProps* noted_props_ = nullptr;           // whose style NoteStyles noted last
  // The open run's text not yet written: in the story (which outlives the walk of its runs), or,
  // once a second piece continues it, in pending_text_.
  std::u16string_view pending_;
  std::u16string pending_text_;
  bool pending_deleted_ = false, pending_doubled_ = false;
};

}  // namespace engine::ooxml
