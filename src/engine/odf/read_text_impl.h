#pragma once
// The text reader's state and its steps, shared by the files that read a story around its
// content and write it out (read_text.cc), blocks: paragraphs, lists, headings
// (read_paragraphs.cc), tables (read_tables.cc), tracked changes (read_changes.cc), and inline
// content: text, spaces, fields, notes, drawings (read_inline.cc). Internal to src/engine/odf.

#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "engine/model/document.h"
#include "engine/odf/read_styles.h"
#include "engine/odf/read_text.h"

namespace engine::odf {

using namespace engine::model;

inline bool Is(const pugi::xml_node& n, const char* name) { return std::strcmp(n.name(), name) == 0; }
inline bool Prefixed(const pugi::xml_node& n, const char* prefix) {
  return std::strncmp(n.name(), prefix, std::strlen(prefix)) == 0;
}
// text:change, text:change-start or text:change-end.
inline bool IsChangeMark(const pugi::xml_node& n) {
  return Is(n, "text:change") || Is(n, "text:change-start") || Is(n, "text:change-end");
}
// Elements that hold no text of the document's own: passed over without a word.
bool Silent(const pugi::xml_node& n);

// One story read: its blocks in order, the characters gathered into runs of equal attributes.
class TextReader {
 public:
  // `main`: the body, whose paragraphs start page styles.
  TextReader(TextContext& ctx, std::string part, Scope scope, bool main)
      : ctx_(ctx), part_(std::move(part)), scope_(scope), main_(main), empty_char_(std::make_shared<const CharProps>()),
        empty_para_(std::make_shared<const ParaProps>()) {}

  // The body: its paragraph marks that end a page style carry its section, the final mark the last one's.
  Story Body(const pugi::xml_node& container);
  // A note's body, its first paragraph beginning with the note's own reference.
  Story Note(const pugi::xml_node& body, const NoteRef& self);
  // Any other story (a header, a footer).
  Story Plain(const pugi::xml_node& container);

 private:
  // A mark not yet in the story (see EmitMark).
  struct Held {
    char16_t c = kParagraphMark;
    MarkProps mark;
    std::shared_ptr<const CharProps> props;
    std::shared_ptr<const RevisionMark> ins, del;
    std::shared_ptr<const PropertyChange> change;
  };

  // ---- the story and its output (read_text.cc) -----------------------------------------
  // The first paragraph of the body at block level (through sections and lists), for its page style.
  static pugi::xml_node FirstParagraph(const pugi::xml_node& container);
  // Ends the story with a paragraph mark (the held one, or an empty paragraph) carrying `section`.
  Story Finish(std::shared_ptr<const SectionProps> section);
  // Appends the gathered run to the story, counted towards the model's budget.
  void Flush();
  void Emit(std::u16string_view text, const AttrPtr& attrs);
  // The attributes of content read now: the revisions and the link in force, made once for plain text.
  AttrPtr MakeAttrs(std::shared_ptr<const CharProps> props, std::shared_ptr<const MarkProps> mark = nullptr,
                    std::shared_ptr<const ObjectData> object = nullptr, std::shared_ptr<const NoteRef> note = nullptr);
  // Puts the held mark into the story.
  void ReleaseHeld();
  // A paragraph, cell or row mark. It is held back until something follows, so that a cell's
  // last paragraph mark can become the cell's mark and a page style can end at the mark before it.
  void EmitMark(MarkKind kind, std::shared_ptr<const ParaProps> para, std::shared_ptr<const CharProps> props,
                std::shared_ptr<const CellProps> cell = nullptr, std::shared_ptr<const RowProps> row = nullptr);
  // The insertion and the format change in force.
  std::shared_ptr<const RevisionMark> Ins() const;
  std::shared_ptr<const PropertyChange> Change() const;
  void Unknown(const pugi::xml_node& n);

  // ---- blocks (read_paragraphs.cc) -----------------------------------------------------
  void Blocks(const pugi::xml_node& container);
  void Block(const pugi::xml_node& n);
  void List(const pugi::xml_node& list, int level, std::string style);
  // The paragraph's properties: its style's, with its list level or heading level.
  std::shared_ptr<const ParaProps> ParaOf(const pugi::xml_node& p, const ParaStyleUse& use, const NumberingRef* num);
  void Paragraph(const pugi::xml_node& p, const NumberingRef* num);

  // ---- tables (read_tables.cc) ---------------------------------------------------------
  void Table(const pugi::xml_node& t);
  void Columns(const pugi::xml_node& container, std::vector<Twips>& grid);
  // The rows of `container`; `vspan_until` and `vspan_cols` hold, by column, the last row and
  // the width of a cell spanning rows down to it.
  void Rows(const pugi::xml_node& container, const std::shared_ptr<const TableProps>& table, bool header,
            int& row_index, std::vector<int>& vspan_until, std::vector<int>& vspan_cols);
  Twips GridWidth(const TableProps& t, std::size_t col, int span) const;
  void Row(const pugi::xml_node& tr, const std::shared_ptr<const TableProps>& table, bool header, int row_index,
           std::vector<int>& vspan_until, std::vector<int>& vspan_cols);
  void Cell(const pugi::xml_node& tc, std::shared_ptr<const CellProps> cell);

  // ---- tracked changes (read_changes.cc) -----------------------------------------------
  // A change mark (`block`: between blocks, not inside a paragraph): opens or closes the
  // region it names, or puts a deletion's content back.
  void ChangeMark(const pugi::xml_node& n, bool block);
  // The deleted content of a region, at its change mark. Inside a paragraph the first deleted
  // paragraph continues the one around the mark and each further one begins after a deleted
  // paragraph mark; between blocks each deleted paragraph ends with its own mark.
  void Deleted(const ChangeRegion& region, bool block);
  // A deleted paragraph (text:p, text:h) after a deleted mark, but the first (`first`) when it
  // continues the paragraph around the change.
  void DeletedParagraph(const pugi::xml_node& p, bool& first);
  // The deleted paragraphs inside lists and tables, each as DeletedParagraph.
  void DeletedParagraphs(const pugi::xml_node& n, bool& first);

  // ---- inline content (read_inline.cc) -------------------------------------------------
  // Text as ODF reads it: each run of spaces, tabs and line ends is one space, and none at a
  // paragraph's start.
  void Text(const char* s, const std::shared_ptr<const CharProps>& props);
  void Char(char16_t c, const std::shared_ptr<const CharProps>& props, int count = 1);
  void Inline(const pugi::xml_node& parent, const std::shared_ptr<const CharProps>& props);
  void NoteCall(const pugi::xml_node& n, const std::shared_ptr<const CharProps>& props);
  // A frame with a picture is an inline picture; any other drawing an object without one.
  void Drawing(const pugi::xml_node& n, const std::shared_ptr<const CharProps>& props);

  TextContext& ctx_;
  std::string part_;
  Scope scope_;
  bool main_;
  Story story_;
  std::u16string pending_;
  AttrPtr pending_attrs_;
  std::optional<Held> held_;
  int marks_ = 0;
  int depth_ = 0;
  int inline_depth_ = 0;
  bool at_start_ = true, last_space_ = false;
  std::string master_;
  std::shared_ptr<const NoteRef> note_self_;
  bool note_ref_done_ = false;
  std::vector<std::pair<std::string, std::shared_ptr<const RevisionMark>>> open_ins_;
  std::vector<std::pair<std::string, std::shared_ptr<const PropertyChange>>> open_changes_;
  std::shared_ptr<const RevisionMark> del_, stacked_ins_;
  long emitted_ = 0;  // characters emitted so far
  std::map<std::string, long> change_started_at_;
  std::shared_ptr<const PropertyChange> mark_change_;
  long mark_change_at_ = -1;
  std::shared_ptr<const ParaProps> deleted_para_;
  std::shared_ptr<const CharProps> deleted_text_;
  std::shared_ptr<const std::string> hyperlink_;
  std::shared_ptr<const CharProps> empty_char_;
  std::shared_ptr<const ParaProps> empty_para_;
  std::map<std::tuple<const CharProps*, const RevisionMark*, const RevisionMark*, const PropertyChange*, const std::string*>,
           AttrPtr>
      cache_;
};

}  // namespace engine::odf
