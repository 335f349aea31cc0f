#pragma once
// Private to render: the document behind the laid-out lines, for what the glyph runs do not
// carry: revisions and their authors, effective paragraph and character formatting, table
// structure (cell and row marks, the rows of one table) and table borders. Lines of notes,
// headers and footers carry positions of other stories; FromMain tells them apart.

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "engine/layout/laid_out.h"
#include "engine/model/document.h"
#include "engine/model/resolve.h"
#include "engine/render/borders.h"

namespace engine::render {

struct ParaInfo {
  model::Span span;
  const model::EffectivePara* eff = nullptr;  // null: the paragraph has no mark properties
};

struct RevisionAt {
  const model::RevisionMark* insertion = nullptr;
  const model::RevisionMark* deletion = nullptr;
  const model::RevisionMark* change = nullptr;
};

class Source {
 public:
  explicit Source(const model::Document& doc);

  const model::Story& story() const { return doc_.main; }
  bool mirror_margins() const { return mirror_margins_; }

  // Whether a line was laid out from the main story: its text runs show the story's characters
  // at the positions they name (the lines of notes carry positions of other stories).
  bool FromMain(const layout::LaidOutLine& line) const;

  RevisionAt RevisionsAt(model::Pos p) const;
  bool AnyRevision(model::Span span) const;
  // The colour index given to `author` for marks coloured by author; the first colour for an
  // author the document does not name.
  std::int32_t AuthorColorIndex(const std::string& author) const;

  const model::Attributes* AttrsAt(model::Pos p) const;
  const model::MarkProps* MarkAt(model::Pos p) const;
  // The effective formatting of the character at p (in the main story).
  const model::EffectiveChar& Char(const model::CharProps& props, model::Pos p);
  // The paragraph holding p; its formatting lives as long as the source.
  ParaInfo Paragraph(model::Pos p);

  // The paragraph-ending mark of kind `kind` at table depth `depth` at or after p: its position,
  // or -1 when the table ends first.
  model::Pos MarkAfter(model::Pos p, model::MarkKind kind, int depth) const;
  // The row mark before the row ending at `row_mark` in the same table, or -1.
  model::Pos PreviousRow(model::Pos row_mark, int depth) const;
  // The row mark after the row ending at `row_mark` in the same table, or -1.
  model::Pos NextRow(model::Pos row_mark, int depth) const;
  // The table's borders, as its style and its own properties give them.
  EdgeSet TableBorders(const model::RowProps& row);

 private:
  const model::Document& doc_;
  model::Resolver resolver_;
  std::map<std::string, std::int32_t> authors_;
  // Resolved once for each set of paragraph properties (paragraphs share them), not kept for
  // each paragraph drawn.
  std::map<const model::ParaProps*, model::EffectivePara> paras_;
  std::map<std::pair<const void*, const void*>, model::EffectiveChar> chars_;
  std::map<const void*, EdgeSet> table_borders_;
  bool mirror_margins_ = false;
};

}  // namespace engine::render
