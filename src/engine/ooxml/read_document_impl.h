#pragma once
// The story reader's state and its steps, shared by the files that read the story around its
// content (read_document.cc), blocks: paragraphs, tables, sections (read_blocks.cc), runs: text,
// fields, symbols, breaks, note references, revisions (read_runs.cc), and objects
// (read_drawing.cc). Internal to src/engine/ooxml.

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

#include "engine/model/document.h"
#include "engine/ooxml/package.h"
#include "engine/ooxml/read_document.h"
#include "engine/ooxml/read_xml.h"

namespace engine::ooxml {

using namespace engine::model;

inline bool Is(const pugi::xml_node& n, const char* name) { return std::strcmp(n.name(), name) == 0; }
// An inserted, deleted or moved range of content (w:ins, w:moveTo, w:del, w:moveFrom).
inline bool IsRevision(const pugi::xml_node& n) {
  return Is(n, "w:ins") || Is(n, "w:moveTo") || Is(n, "w:del") || Is(n, "w:moveFrom");
}

// Elements that carry nothing the model keeps: bookmarks, comment anchors, proofing marks,
// range markers, and the property elements handled by their parents.
bool PassedOverSilently(const char* name);

// A field being read: its instructions until its separator, then its result.
struct Field {
  bool in_result = false;
  std::string code;  // the field's instructions, gathered up to its separator
  bool sets_link = false;
  std::shared_ptr<const std::string> outer_link;  // the hyperlink in force around a HYPERLINK field
};

// A piece of a long body walked on its own, from the state a body has between its top-level
// paragraphs and tables (no field, comment range, move range or hyperlink open), for the
// reader of the body to join in order (StoryReader::JoinPiece). What would touch what the
// pieces share (the model's budget, the parts kept for writing) is recorded for the join.
// Its walker starts with caches of its own, so equal properties and marks are one object within
// a piece, not across pieces: runs still merge as in one walk, since every piece ends with the
// mark of a paragraph or row, which never merges with what follows it. Every piece is walked so,
// with any number of threads.
struct BodyFragment {
  DiagnosticSink sink;
  std::unique_ptr<StoryReader::Impl> walker;  // its state after the piece
  // The appends the walk made, one after another: their text and (length, attributes).
  std::u16string text;
  std::vector<std::pair<std::size_t, AttrPtr>> appends;
  std::uint64_t counted = 0;        // what the walk would have counted against the budget
  std::vector<std::string> keeps;   // the parts to keep, in order
  bool last = false;
  bool failed = false;  // the walk threw: the piece is walked again in place
};

class StoryReader::Impl {
 public:
  Impl(Package& package, const XmlPart& part, DiagnosticSink& sink, Definitions& defs);
  // A reader for a story inside one that `outer` reads (a text box): its relationships, and what
  // it records when `outer` walks a fragment.
  struct Nested {};
  Impl(const Impl& outer, Nested);
  // Walks `body` (a piece of the body, `last` when it ends it) into a fragment of its own.
  static std::shared_ptr<BodyFragment> WalkPiece(Package& package, const XmlPart& part, Definitions& defs,
                                                 std::shared_ptr<const std::map<std::string, Relationship>> rels,
                                                 const pugi::xml_node& body, bool last);
  bool JoinPiece(BodyFragment& fragment, bool last);
  Package& package() const { return package_; }
  const XmlPart& part() const { return part_; }
  Definitions& defs() const { return defs_; }
  const std::shared_ptr<const std::map<std::string, Relationship>>& rels() const { return rels_; }
  Story ReadBody(const pugi::xml_node& body);
  void BeginBody();
  void BodyPiece(const pugi::xml_node& body, bool last);
  Story EndBody();
  Story ReadHeaderFooter(const pugi::xml_node& root);
  std::map<int, Story> ReadNotes(const pugi::xml_node& root, bool endnotes);

 private:
  Impl(Package& package, const XmlPart& part, DiagnosticSink& sink, Definitions& defs,
       std::shared_ptr<const std::map<std::string, Relationship>> rels);
  // A story of its own (a note, a header): the blocks of `root`, ending with a paragraph mark.
  Story ReadStoryOf(const pugi::xml_node& root);
  void Flush();
  void Emit(std::u16string_view text, const AttrPtr& attrs);
  AttrPtr MakeAttrs(std::shared_ptr<const CharProps> props, std::shared_ptr<const RevisionMark> ins,
                    std::shared_ptr<const RevisionMark> del, std::shared_ptr<const PropertyChange> change,
                    std::shared_ptr<const MarkProps> mark = nullptr, std::shared_ptr<const ObjectData> object = nullptr,
                    std::shared_ptr<const NoteRef> note = nullptr);
  // The insertion and deletion in force for ordinary content.
  std::shared_ptr<const RevisionMark> Ins() const { return ins_ ? ins_ : cell_ins_ ? cell_ins_ : row_ins_; }
  std::shared_ptr<const RevisionMark> Del() const { return del_ ? del_ : cell_del_ ? cell_del_ : row_del_; }
  void EmitMark(MarkKind kind, std::shared_ptr<const ParaProps> para, std::shared_ptr<const CharProps> rpr,
                std::shared_ptr<const RevisionMark> ins, std::shared_ptr<const RevisionMark> del,
                std::shared_ptr<const CellProps> cell, std::shared_ptr<const PropertyChange> change,
                std::shared_ptr<const RowProps> row = nullptr, bool implied = false);
  std::shared_ptr<const RevisionMark> Mark(const pugi::xml_node& el, RevisionKind kind);
  // The range marks of moves and comments: opens or closes the range `n` marks and returns true,
  // or returns false for any other element.
  bool RangeMark(const pugi::xml_node& n);
  // Reads the content of the revision `n` (IsRevision) with `read`, its insertion or deletion in
  // force.
  void UnderRevision(const pugi::xml_node& n, void (Impl::*read)(const pugi::xml_node&));
  std::shared_ptr<const CharProps> CharPropsOf(const pugi::xml_node& rpr);
  std::shared_ptr<const ParaProps> ParaPropsOf(const pugi::xml_node& ppr);
  SectionProps Section(const pugi::xml_node& sect);
  // Keeps a part (and the parts its relationships name) for writing; in a fragment, records it.
  void Keep(const std::string& name);
  // Keeps it into `into` (the kept parts, or parts to be added to them), reporting to `sink`.
  void KeepInto(std::map<std::string, PartData>& into, const std::string& name, DiagnosticSink& sink);
  // No field, comment range, move range or hyperlink open, and nothing unflushed that the next
  // text could run on with: where a fragment walked on its own may follow.
  bool AtCleanCut() const;
  std::shared_ptr<const PropertyChange> SectionChange(const pugi::xml_node& sect);
  // The paragraph that ends a container's content, looking through content controls and
  // custom XML; null when the content ends with a table or has no paragraph.
  static pugi::xml_node LastParagraph(const pugi::xml_node& container);
  static pugi::xml_node Choose(const pugi::xml_node& alt);
  void Unknown(const pugi::xml_node& n);
  // Block-level content: paragraphs, tables, and the containers that may hold them.
  void Blocks(const pugi::xml_node& container);
  void Paragraph(const pugi::xml_node& p);
  void Table(const pugi::xml_node& tbl);
  void Rows(const pugi::xml_node& container, const std::shared_ptr<const TableProps>& table,
            const std::shared_ptr<const PropertyChange>& table_change);
  void Row(const pugi::xml_node& tr, const std::shared_ptr<const TableProps>& table,
           std::shared_ptr<const PropertyChange> table_change);
  void Cells(const pugi::xml_node& container);
  void Cell(const pugi::xml_node& tc);
  bool Visible() const;
  void Inline(const pugi::xml_node& container);
  void InlineElement(const pugi::xml_node& n);
  // What the content of one run shares: its properties and revisions, and the attributes of
  // its text once made (until a field character changes the hyperlink in force).
  struct RunState {
    std::shared_ptr<const CharProps> props;
    std::shared_ptr<const RevisionMark> ins, del;
    std::shared_ptr<const PropertyChange> change;
    AttrPtr text_attrs;
  };
  void Run(const pugi::xml_node& r);
  void RunChild(const pugi::xml_node& n, RunState& run);
  const AttrPtr& TextAttrs(RunState& run);
  // One character of the run's text (a tab, a break, a hyphen), unless a field code hides it.
  void Put(char16_t c, RunState& run);
  // w:fldChar: a field begins, its result starts, or it ends.
  void FieldChar(const pugi::xml_node& n);
  // w:footnoteReference, w:endnoteReference, and the note's own mark (w:footnoteRef ...).
  void NoteReference(const pugi::xml_node& n, const RunState& run);
  void Symbol(const pugi::xml_node& n, const std::shared_ptr<const CharProps>& props,
              const std::shared_ptr<const RevisionMark>& ins, const std::shared_ptr<const RevisionMark>& del,
              const std::shared_ptr<const PropertyChange>& change);
  std::shared_ptr<const ObjectData> Object(const pugi::xml_node& el);
  // The text boxes of the object `el`, each read as a story of its own (read_text_boxes.cc), and
  // into `contents` their w:txbxContent elements.
  TextBoxes TextBoxesOf(const pugi::xml_node& el, std::vector<pugi::xml_node>& contents);
  // The text of a text box sized to its text (wps:bodyPr with a:spAutoFit) in the object `el`,
  // read as a story of its own, the one of `boxes` (read from `contents`) when it is among them;
  // null for any other object.
  std::shared_ptr<const Anchor::FitToText> FitToText(const pugi::xml_node& el, const TextBoxes& boxes,
                                                     const std::vector<pugi::xml_node>& contents);
  // The parts and external targets the relationship attributes (r:...) of `n` name.
  void KeepObjectParts(const pugi::xml_node& n, ObjectData& obj);

  Package& package_;
  const XmlPart& part_;
  DiagnosticSink& sink_;
  Definitions& defs_;
  std::shared_ptr<const std::map<std::string, Relationship>> rels_;
  BodyFragment* fragment_ = nullptr;  // set while walking a fragment (also in its text boxes)
  bool to_fragment_ = false;          // this reader's appends go to the fragment
  Story::Builder story_;
  std::u16string pending_, scratch_;
  AttrPtr pending_attrs_;
  std::map<std::tuple<const void*, const void*, const void*, const void*, const void*, const void*, const void*,
                      const void*, const void*>,
           AttrPtr>
      attrs_cache_;
  // Kind, author, date, and for a move its name, joined in one key (`mark_key_`: the one being
  // looked up; MarkKey).
  std::unordered_map<std::string, std::shared_ptr<const RevisionMark>> marks_;
  std::string mark_key_;
  std::vector<std::string> mark_authors_;  // the authors' numbers in mark keys
  static constexpr std::size_t kMarkAuthors = 64;
  void MarkKey(RevisionKind kind, const char* author, const char* date, bool move, const std::string& name);
  // The names of the moves whose range marks are open (w:moveFromRangeStart, w:moveToRangeStart),
  // by id; the innermost names a w:moveFrom or w:moveTo without one of its own.
  std::vector<std::pair<std::string, std::string>> move_from_, move_to_;
  // The comments whose ranges are open, and the list the characters read now carry.
  std::vector<int> open_comments_;
  std::shared_ptr<const std::vector<int>> comments_;
  std::array<std::shared_ptr<const CharProps>, 16> recent_char_;
  std::size_t recent_char_next_ = 0;
  std::array<std::shared_ptr<const ParaProps>, 16> recent_para_;
  std::size_t recent_para_next_ = 0;
  std::shared_ptr<const CharProps> empty_char_;
  std::shared_ptr<const ParaProps> empty_para_;
  std::shared_ptr<const RevisionMark> ins_, del_, row_ins_, row_del_, cell_ins_, cell_del_;
  std::shared_ptr<const std::string> hyperlink_;
  std::vector<Field> fields_;
  int depth_ = 0;
  int cells_ = 0;  // cells read in the current row
  pugi::xml_node cell_last_;
  bool cell_done_ = false;
  std::shared_ptr<const CellProps> cell_props_;
  std::shared_ptr<const PropertyChange> cell_change_;
  pugi::xml_node final_paragraph_;
  bool final_done_ = false;
  std::shared_ptr<const SectionProps> final_section_;
  std::shared_ptr<const PropertyChange> final_section_change_;
  int note_id_ = -1;
  bool note_endnote_ = false;
  int text_box_depth_ = 0;  // text boxes inside the one being read
};

}  // namespace engine::ooxml
