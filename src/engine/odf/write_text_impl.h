#pragma once
// The story writer's state and its steps, shared by the files that write a story's blocks and
// paragraphs (write_text.cc), its tables (write_tables.cc) and its revisions as tracked changes
// (write_changes.cc). Internal to src/engine/odf.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/model/document.h"
#include "engine/odf/write_inline.h"
#include "engine/odf/write_text.h"

namespace engine::odf {

using namespace engine::model;

// One story as XML, block by block between its marks.
class StoryOut {
 public:
  StoryOut(TextOut& out, const Story& story, bool main, bool note);
  std::string Write();

 private:
  // A paragraph, cell or row mark of the story.
  struct Mark {
    Pos pos;
    const Attributes* a;
    MarkKind kind;
    int depth;
  };
  // A cell of a table being written.
  struct CellInfo {
    std::size_t b, c;  // marks of its content, c its cell mark
    const CellProps* props;
    int col, span, rows = 1;
  };
  // The open insertion or format change region, if any.
  struct Open {
    RevisionKind kind;
    const RevisionMark* mark = nullptr;
    std::string id;
  };
  // The deleted text from `start` on, as paragraphs: each deleted paragraph mark begins the next.
  struct Deletion {
    std::string id;
    const Attributes* attrs;
    std::string xml;
    std::unique_ptr<InlineOut> in;
    int heading = -1;  // outline level of the open deleted paragraph, -1 for a plain one
  };

  // ---- blocks and paragraphs (write_text.cc) -------------------------------------------
  std::string MasterOf(const SectionProps* s) const;
  Pos StartOf(std::size_t i) const { return i == 0 ? 0 : marks_[i - 1].pos + 1; }
  // The blocks of marks [b, e) at table depth `depth`.
  void Blocks(std::size_t b, std::size_t e, int depth);
  // The mark's formatting, when it can go on the paragraph's style: a reader lays that under
  // each span of the paragraph, which changes nothing only where every span states the same
  // properties itself.
  const CharProps* MarkText(const Attributes& mark, Pos from, Pos to) const;
  std::string ParaStyle(const Attributes& mark, const std::string& master, const CharProps* text);
  // The paragraph from mark i's start to mark k (the marks between are deleted paragraph marks).
  void Paragraph(std::size_t i, std::size_t k, int depth, bool next_paragraph);
  // Opens the lists a numbered paragraph sits in, one per level; returns how many.
  int OpenLists(const ParaProps& para, int depth);

  // ---- tables (write_tables.cc) --------------------------------------------------------
  // The rows of marks [b, e), split into tables where the rows' table changes.
  void Table(std::size_t b, std::size_t e, int depth);
  // One table of `rows` ([first mark, row mark] each).
  void OneTable(const std::vector<std::pair<std::size_t, std::size_t>>& rows, int depth);

  // ---- revisions as tracked changes (write_changes.cc) ---------------------------------
  static const RevisionMark* Tracked(const Attributes& a, RevisionKind* kind);
  bool IsOpen(RevisionKind kind, const RevisionMark* m) const;
  void CloseRegion(InlineOut& in);
  void OpenRegion(InlineOut& in, RevisionKind kind, const RevisionMark& m);
  void OpenDeletedParagraph(Deletion& d, Pos at);
  void CloseDeletedParagraph(Deletion& d);
  void EndDeletion();
  // A change of the paragraph's properties (of the mark alone) spans the paragraph's text, as
  // LibreOffice has it; other changes of a mark (of a cell, a row, the numbering) are an empty
  // region at the paragraph's end, which LibreOffice passes over as it does in a .docx. Returns
  // the id of the spanning change, empty when there is none.
  std::string OpenParagraphChange(InlineOut& in, const Mark& end, Pos start);
  // Deleted text: one region per deletion, and per insertion the deleted text was; deleted
  // paragraph marks split it into its paragraphs.
  void DeletedRun(InlineOut& in, Pos pos, std::u16string_view text, const Attributes& a, bool own_ref);
  // Text that stays: in the region of its insertion or format change, if any.
  void TrackedRun(InlineOut& in, std::u16string_view text, const Attributes& a, bool own_ref);
  // The paragraph's own mark: a change that goes on to the next paragraph stays open and ends
  // there; a format change of the mark alone is an empty region at the paragraph's end.
  void CloseParagraphMark(InlineOut& in, const Attributes& ma, bool next_paragraph,
                          const std::string& paragraph_change);

  TextOut& out_;
  const Story& story_;
  bool main_, note_;
  std::vector<Mark> marks_;
  std::vector<const SectionProps*> sections_;
  std::string pending_master_;
  std::string xml_;
  std::optional<Open> open_;
  std::unique_ptr<Deletion> deletion_;
  int last_list_ = 0;
};

}  // namespace engine::odf
