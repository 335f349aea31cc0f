#pragma once
// The text layout's own types, shared by its files: the measured pieces and lines of a
// paragraph, the body parsed into paragraphs and tables, and the layout's state (Impl).
// Internal to src/engine/layout.

#include <unicode/brkiter.h>

#include <atomic>
#include <cassert>
#include <deque>
#include <map>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/layout/floating_objects.h"
#include "engine/layout/fonts.h"
#include "engine/layout/text_layout.h"
#include "engine/model/resolve.h"

namespace engine::layout {

using model::Attributes;
using model::EffectiveChar;
using model::EffectivePara;
using model::Twips;

inline constexpr double kCellMargin = 108;     // default left and right cell margin
inline constexpr double kAutoSpacing = 280;    // before/after auto spacing: 14 pt
inline constexpr double kNoteSeparator = 240;  // the separator line above footnotes
inline constexpr double kMarkRoom = 240;       // width a line with nothing but its paragraph mark needs

struct RunStyle {
  EffectiveChar ch;
  Face* face = nullptr;
  int size = 22;  // half-points as drawn (super/subscript scaled)
  double scale = 0;  // twips per font unit at `size`: face->Scale(size)
  double ascent = 0, descent = 0;  // twips
  bool hidden = false;
  bool kern = false;  // pairs are kerned: the size is at or above the w:kern threshold
  // Unkerned, the advance of each character its face's width table answers for (by
  // WidthTable::Index; WidthTable::kNone for the others): a text of such characters measures as
  // their sum. Null when kerned, or the face has no table.
  const std::int32_t* plain = nullptr;
  // The text shaped in this style's face (kerned where the style asks for it).
  const Shaped& Shape(std::u16string_view text) const { return face->Shape(text, kern); }
  Shaped ShapeOnce(std::u16string_view text) const { return face->ShapeOnce(text, kern); }
  // Its advance alone (font units), without shaping where the text needs none.
  std::int64_t Advance(std::u16string_view text) const { return face->Advance(text, kern); }
  // The same run's complex-script formatting (w:cs font, w:szCs, w:bCs, w:iCs), for words in
  // right-to-left scripts.
  std::unique_ptr<RunStyle> complex;
};


// Hebrew, Arabic, Syriac, Thaana, N'Ko ... and their presentation forms. Without branches, so that
// a loop over a text is done many characters at a time.
inline bool IsComplexScript(char16_t c) {
  return (static_cast<char16_t>(c - 0x0590) <= 0x08FF - 0x0590) | (static_cast<char16_t>(c - 0xFB1D) <= 0xFEFC - 0xFB1D);
}

enum class PK : std::uint8_t { Text, Space, Tab, LineBreak, PageBreak, ColumnBreak, Object, Note, Mark, Hidden, Label };

// A piece is measured for every word and space: it is kept small (one cache line) and trivially
// copyable, the text a label or note reference shows being held by its paragraph.
struct Piece {
  Pos start = 0, end = 0;
  PK kind = PK::Text;
  bool break_before = false;  // a line may start at this piece
  bool label_tab = false;     // the tab that follows a list label
  std::int32_t label = -1;    // Label and Note pieces: the text shown, in ParaM::labels
  const RunStyle* style = nullptr;
  const Attributes* attrs = nullptr;  // a Note piece's holds its reference (attrs->note)
  double width = 0;
  double ascent = 0, descent = 0;
  double x = 0;  // offset from the line box's left edge, set by line filling
};
static_assert(sizeof(Piece) <= 64 && std::is_trivially_copyable_v<Piece>);

struct LineM {
  Pos start = 0, end = 0;
  int piece_begin = 0, piece_end = 0;
  double ascent = 0, descent = 0, height = 0;
  double x0 = 0, avail = 0;  // line box offset from the column's left edge, and its width
  double used = 0;           // width taken by the text (trailing spaces excluded)
  bool ends_page = false, ends_column = false, hard_end = false;
  bool inline_object = false;  // an object with a width of its own stands in the line
  bool same_row = false;  // stands beside the line before it, across an object from it
  std::vector<int> notes;
};

struct ParaM {
  Pos start = 0, end = 0;  // [start, end): the mark included
  const Attributes* mark_attrs = nullptr;
  std::u16string label;
  double width = -1;  // column width measured for
  std::vector<LineM> lines;
  std::vector<Piece> pieces;  // kept only where glyph runs are made from them
  std::vector<std::u16string> labels;  // the texts of the Label and Note pieces
  std::vector<Floating> positioned;  // objects anchored here and positioned on the page
  // Objects anchored here, positioned from the paragraph, that text stands beside.
  std::vector<Floating> beside;
  bool measured = false;
  bool wrapped = false;  // lines filled beside objects where the paragraph stood on a page
};

// The paragraph formatting of a paragraph that states none, until its own is resolved.
inline const EffectivePara kPlainPara{};

// The measured paragraphs by index. Where pages let go of what they placed, the records of the
// paragraphs placed are dropped from the front, so that only those from the page being filled
// on take room.
class MeasuredParas {
 public:
  void Reset(std::size_t n) {
    std::deque<ParaM>(n).swap(records_);
    first_ = 0;
  }
  void Clear() { Reset(0); }
  std::size_t size() const { return first_ + records_.size(); }
  std::size_t first() const { return first_; }  // the first paragraph still recorded
  ParaM& operator[](std::size_t i) {
    assert(i >= first_ && "a paragraph's record is asked for after it was dropped");
    return records_[i - first_];
  }
  const ParaM& operator[](std::size_t i) const {
    assert(i >= first_ && "a paragraph's record is asked for after it was dropped");
    return records_[i - first_];
  }
  // Drops the records of the paragraphs before `n`.
  void DropBefore(std::size_t n) {
    for (; first_ < n && !records_.empty(); ++first_) records_.pop_front();
  }

 private:
  std::deque<ParaM> records_;
  std::size_t first_ = 0;
};

struct ParaInfo {
  Pos start = 0, end = 0;
  const Attributes* mark = nullptr;
  const model::ParaProps* pp = nullptr;  // mark->mark->para, read once: measuring need not go through mark
  int depth = 0;
  model::MarkKind kind = model::MarkKind::Paragraph;
  int section = 0;
  std::size_t run_begin = 0, run_end = 0;
  // Resolved once for all the paragraphs whose marks share their properties (Impl::effective_).
  const EffectivePara* ep = &kPlainPara;
  const model::TableProps* table = nullptr;  // table the paragraph stands in (innermost), when known
  std::u16string label;
};

struct RunRef {
  Pos start;
  std::u16string_view text;
  const Attributes* attrs;
  const model::CharProps* props;  // attrs->props, read once: measuring need not touch attrs
};

struct Table;
struct Item {
  int para = -1;
  std::shared_ptr<Table> table;
};
struct Cell {
  std::vector<Item> items;
  const model::CellProps* props = nullptr;
  double width = 0;
};
struct Row {
  std::vector<Cell> cells;
  const model::RowProps* props = nullptr;
  int mark_para = -1;
};
struct Table {
  std::vector<Row> rows;
  const model::TableProps* props = nullptr;
  int first_para = 0;
};

// A line placed relative to the top of a cell (or any unbroken flow).
struct Slice {
  double y = 0, h = 0;
  double x = 0;  // offset of the flow's left edge
  int para = -1, line = -1;  // line of paras_ (-1 line: a row mark)
  int depth = 0;
};

// Where a paragraph's lines stand beside objects: the areas they meet (page coordinates), the
// column's left edge, the top of the paragraph's first line and the bottom of the column on the
// page (rows below take the whole column), and the height a first line is expected to have.
struct WrapBand {
  std::vector<PageArea> areas;
  double column_x = 0, top = 0, bottom = 0, line_height = 0;
};

struct SectionGeom {
  const model::SectionProps* props = nullptr;
  double page_w = 12240, page_h = 15840, top = 1440, bottom = 14400, left = 1440;
  std::vector<double> col_x, col_w;
};

// The space between two paragraphs from the first one's space after and the second one's before.
inline thread_local bool g_spacing_max = false;
inline double Gap(double after, double before) { return g_spacing_max ? std::max(after, before) : after + before; }

// Page and column geometry of a section (the defaults when null).
SectionGeom Geometry(const model::SectionProps* s);
// The page of a section around a column at `column_x` (0: the first) of `column_width`, for
// objects positioned relative to the page or margin.
ColumnFrame FrameOf(const SectionGeom& geom, double column_x, double column_width);
// A story laid out on its own in a column `width` wide, without margins, on pages taller than
// any note or header.
std::vector<LaidOutPage> LayOutAlone(const model::Document& doc, const model::Story& story, double width,
                                     TextLayoutOptions options = {});
// Width in twips of a table's or cell's border line; absent when the side states none (nil and
// none are stated: no line).
std::optional<double> StatedBorder(const std::optional<model::BorderLine>& line);
// The horizontal rule between row `above` and row `below` (null: the table's top or bottom
// edge): the rows' cells' borders there (w:tcBorders), the table's (top, bottom, insideH) for the
// cells that state none.
double RowRule(const Row* above, const Row* below, const model::TableBorders& table_borders);

class TextLayout::Impl {
 public:
  explicit Impl(TextLayoutOptions o) : options_(o), fonts_(o.fonts ? o.fonts : std::make_shared<FontCache>()) {}

  void Rebuild(const model::Document& doc, const Edit* edit);

  TextLayoutOptions options_;
  model::Document doc_;
  std::unique_ptr<model::Resolver> resolver_;
  std::shared_ptr<FontCache> fonts_;
  std::map<std::tuple<const model::CharProps*, std::string, const model::TableProps*>, std::unique_ptr<RunStyle>> styles_;

  std::vector<RunRef> runs_;
  std::vector<ParaInfo> paras_;
  // The paragraph formatting the paragraphs point to, one for each set of mark properties.
  std::deque<EffectivePara> effective_;
  MeasuredParas measured_;
  std::vector<model::SectionProps const*> sections_;
  std::vector<Item> body_;
  std::map<int, double> note_heights_;

  std::vector<LaidOutPage> pages_;
  std::vector<LineEntry> lines_;
  std::atomic<int> paragraphs_measured_ = 0;
  int pages_placed_ = 0;

  // Building blocks.
  // Documents laid out before, held while the style cache may be keyed by their objects'
  // addresses; dropped together with the cache when they pile up.
  std::vector<model::Document> history_;
  void CollectParagraphs();
  void ParseBody();
  Item ParseTableItem(std::size_t& i, int depth);
  // Paragraphs are measured side by side (MeasureAhead): the styles, the label formatting and
  // the resolver's caches are filled under this lock.
  std::mutex styles_mutex_;
  const RunStyle& StyleFor(const model::CharProps& props, const model::ParaProps* para, const model::TableProps* table);
  const RunStyle& LockedStyleFor(const model::CharProps& props, const model::ParaProps* para, const model::TableProps* table);
  // Set anew by every Rebuild: what a thread remembered of StyleFor's answers before is stale.
  std::uint64_t styles_generation_ = 0;
  // The numbering level of a paragraph's list (null: none).
  const model::NumberingLevel* LevelOf(const EffectivePara& ep);
  // A list label's style: its paragraph mark's formatting with its level's (`lvl`, null: none)
  // over it.
  const RunStyle& LabelStyle(const ParaInfo& info, const model::ParaProps* para, const model::NumberingLevel* lvl);
  // Label formatting per mark formatting and list level.
  std::map<std::tuple<const void*, int, std::string>, std::unique_ptr<model::CharProps>> label_props_;
  void Glyphs(const ParaM& m, const LineM& lm, int para, LaidOutLine& out);
  // The line holds an object of its own (a picture or drawing in the line), which text cannot
  // flow around.
  struct PageState;
  void PlacePara(PageState& ps, std::size_t k, std::size_t from_line = 0);
  // Before paragraph `p` starts in the column below `gap`: its lines filled again beside the
  // objects of the page it meets there (and its own, positioned from it), or at the whole
  // column's width when it meets none. The areas of its own objects, for what follows.
  std::vector<PageArea> WrapAroundAreas(PageState& ps, int p, ParaM& m, double gap);
  // Before body item `k`'s first line: a page break before it, and the next column when the
  // paragraph (keep lines) or the chain it starts (keep with next) does not fit where the flow
  // is but would on an empty page.
  void MoveOnBeforePara(PageState& ps, std::size_t k, const ParaM& m);
  // The height of the keep-with-next chain from body item `k`: its paragraphs, the first lines
  // of the one that ends it (or a table's first row).
  double KeepChainHeight(std::size_t k, double width);
  // Paragraph `p` is the story's final mark where the file has none (after a closing table):
  // LibreOffice sets it on the last page even where it does not fit there.
  bool Implied(int p) const {
    const ParaInfo& info = paras_[static_cast<std::size_t>(p)];
    return info.mark && info.mark->mark && info.mark->mark->implied;
  }
  // The space above paragraph `p` where the flow stands: spacing and borders.
  double GapAbove(const PageState& ps, int p) const;
  // The room the footnotes of line `ln` take, with the separator when they are the page's first.
  double LineNotesHeight(const LineM& ln, double width, double notes_so_far);
  // How many lines from `l` fit in the column below `gap`, with widow and orphan control.
  std::size_t LinesThatFit(const PageState& ps, const EffectivePara& ep, const ParaM& m, std::size_t l, double gap);
  // Sets lines [l, l + fit) of paragraph `p` in the column; false when pagination met the old
  // pages and stops.
  bool EmitLines(PageState& ps, int p, const ParaM& m, std::size_t l, std::size_t fit);
  void PlaceTable(PageState& ps, const Table& t, std::size_t k);
  // Room between a cell's edges and its text, in twips.
  struct CellBox {
    double top = 0, left = 0, bottom = 0, right = 0;
  };
  // A row measured at a width: the lines of each cell from the row's top (below the rule above
  // it), the cells' margins, and its height with its rules.
  struct MeasuredRow {
    std::vector<std::vector<Slice>> cells;
    std::vector<CellBox> margins;
    double height = 0;
    bool cant_split = false;  // w:cantSplit, or an exact height
    // From the row's top to the foot of the lowest first line of a cell, with that cell's
    // bottom margin: the room the row needs to start in a column.
    double FirstLines() const;
  };
  MeasuredRow MeasureRow(const model::EffectiveTable& et, const Table& t, std::size_t r, double width);
  // The table's leading header rows (w:tblHeader).
  static std::size_t HeaderRows(const Table& t);
  // The room a table needs to start in a column: its header rows and the first lines of the row
  // after them (that row whole when it cannot split).
  double TableStartHeight(const Table& t, double width);
  // A measured row placed, split at the page bottom where it does not fit (tables.cc).
  void PlaceRowSlices(PageState& ps, const std::vector<std::vector<Slice>>& cells, const std::vector<CellBox>& margins,
                      double row_h, bool cant_split, double header_repeat);
  // Places a table that floats (w:tblpPr) whole at its position, keeping its area on the page
  // for the text after it to flow around; false for a table in the flow.
  bool PlaceFloatingTable(PageState& ps, const Table& t, std::size_t k);
  std::vector<Pos> page_starts_;
  // A paragraph's lines at `width`, measured again only when the width or the paragraph changed.
  ParaM& Measure(int para, double width);
  // Paragraph `para` is measured at `width` as it stands.
  bool Fresh(int para, double width) const;
  // The body's paragraphs from item `from_item` measured side by side (engine::Jobs() threads)
  // at their sections' column width before pagination asks for them, the same lines as
  // measured one by one: all of them, or without the lines kept a stretch of them, up to
  // `measured_ahead_to_`. After an edit the first stretch is short, since placing the pages
  // again usually stops soon, and each next one twice as long.
  // Without the lines kept, the stretch after the one being placed is measured meanwhile on
  // the other threads (Ahead, measure_ahead.cc), pagination's thread joining them when it gets
  // there; a paragraph of that stretch that pagination asks for sooner waits for it (Measure).
  void MeasureAhead(std::size_t from_item);
  static constexpr std::size_t kStretch = 2048, kFirstStretchAfterEdit = 128;
  std::size_t measured_ahead_to_ = 0;
  std::size_t next_stretch_ = kStretch;
  // The paragraphs (with their widths) of the body items from `from_item` on, up to `stretch`
  // of them or the body's end: where they end goes to `to_item`. Those measured already at
  // their width are left out.
  std::vector<std::pair<int, double>> StretchFrom(std::size_t from_item, std::size_t stretch, std::size_t& to_item);
  struct Ahead;
  // Stops the stretch's threads (soon, leaving the rest unmeasured) and waits for them.
  struct StopAhead {
    void operator()(Ahead* a) const noexcept;
  };
  std::unique_ptr<Ahead, StopAhead> ahead_;
  // Starts measuring the stretch from body item `from_item` on the other threads.
  void StartAhead(std::size_t from_item);
  // Helps measure the stretch under way, waits for it and puts its paragraphs in their places;
  // rethrows what a thread's measuring threw. Nothing when no stretch is under way.
  void FinishAhead();
  // Stops the stretch under way and forgets it: pagination ends.
  void DropAhead() noexcept { ahead_.reset(); }
  // The paragraph is in the stretch under way.
  bool InAhead(int para) const;
  // The table's resolved formatting, under the lock of the resolver's caches, which paragraphs
  // measured meanwhile fill.
  model::EffectiveTable TableFormat(const Table& t);
  // The paragraphs of table `t` in a column `width` wide, with the widths of the cells they
  // stand in (inside the cells' margins), nested tables' too.
  void TableParagraphWidths(const Table& t, double width, std::vector<std::pair<int, double>>& out);
  // Measuring, in stages: the paragraph's pieces (its label, then its runs' words, spaces, tabs,
  // breaks, objects and note references), their fonts between right-to-left words, its lines.
  void MeasureInto(ParaM& m, const ParaInfo& info, double width, const WrapBand* band = nullptr);
  void AddLabelPieces(ParaM& m, const ParaInfo& info, const model::ParaProps* pp);
  // True when a piece's style kerns.
  bool AddRunPieces(ParaM& m, const ParaInfo& info, const model::ParaProps* pp, const std::vector<char>& can_break,
                    double width);
  // Kerning between a word and the space beside it, which are shaped apart.
  void KernAcrossSpaces(ParaM& m, std::u16string_view text, Pos para_start);
  // The pieces of an object and of a note reference (their character at `pc.start`); a note
  // reference's label goes to `m.labels`.
  void ObjectPiece(Piece& pc, const model::ObjectData& object, ParaM& m, const ParaInfo& info, double width);
  void NotePiece(Piece& pc, const model::NoteRef& note, const RunStyle& st, ParaM& m);
  void SetWeakPiecesInScript(ParaM& m, std::u16string_view text, Pos para_start, const model::ParaProps* pp,
                             const model::TableProps* table);
  void FillLines(ParaM& m, const ParaInfo& info, std::u16string_view text, const model::ParaProps* pp, double width,
                 const WrapBand* band);
  // A filled line's notes, its ascent, descent and height with the paragraph's line spacing.
  void SetLineExtent(LineM& line, const std::vector<Piece>& pieces, const ParaInfo& info, const model::ParaProps* pp);
  double NoteHeight(int id, double width);
  // The number of each note (footnotes [0], endnotes [1]) by the order of its first reference.
  std::unordered_map<int, int> note_numbers_[2];
  // The endnotes referenced from the body, in the order of their first references.
  std::vector<int> endnote_order_;
  // The number a note's reference shows: footnotes 1, 2, 3 ..., endnotes i, ii, iii ...
  std::u16string NoteLabel(const model::NoteRef& note) const;
  // Sets the referenced endnotes after the body, from where pagination stands.
  void PlaceEndnotes(PageState& ps);
  // Adds the lines of the footnotes referenced on pages [from_page, to_page) at their feet.
  void DrawFootnotes(std::size_t from_page, std::size_t to_page);
  // The body of a page between its header and footer: the section's margins, or below the
  // header and above the footer where they reach past the margins.
  struct BodyBox {
    double top = 0, bottom = 0;
  };
  BodyBox PageBody(int section, bool first, bool even);
  double HeaderFooterHeight(const std::string& part, double width);
  // The height of a text box `box_width` wide that is sized to its text: its text laid out
  // inside its insets, with them.
  double FitToTextHeight(const model::Anchor::FitToText& fit, double box_width);
  std::map<const model::Story*, double> fit_heights_;
  std::mutex fit_mutex_;  // measuring side by side asks for text boxes' heights from several threads
  std::map<std::tuple<int, bool, bool>, BodyBox> body_boxes_;
  // Odd and even pages have bodies of different sizes somewhere: a page placed again after an
  // edit lines up only with an old page of its parity.
  bool ParityMatters();
  std::optional<bool> parity_matters_;
  void FlowSlices(const std::vector<Item>& items, double width, double x, int depth, std::vector<Slice>& out,
                  double& height);
  void TableSlices(const Table& t, double width, double x, int depth, std::vector<Slice>& out, double& height);
  std::vector<double> CellWidths(const Table& t, const Row& r, double width) const;
  // A cell's margins: its own (w:tcMar), else the table's (direct, then its style's), else
  // 108 twips left and right and none above and below.
  static CellBox CellMarginsOf(const model::EffectiveTable& et, const Cell& c);
  // The lines of cell `c`, `cell_width` wide with its left edge at `x`, inside its margins; its
  // height with them.
  void CellSlices(const model::EffectiveTable& et, const Cell& c, double cell_width, double x, int depth,
                  std::vector<Slice>& out, double& height);
  double SpaceBefore(int para, int prev, bool at_top) const;
  // Room a paragraph's top or bottom border takes (line and padding); none inside a group of
  // paragraphs with the same borders.
  double BorderTop(int para, int prev) const;
  double BorderBottom(int para, int next) const;
  double SpaceAfter(int para, int next) const;

  // Pagination. Each page records where its first line came from, so that pagination can
  // resume there after an edit and stop where it meets the old pages again.
  struct Resume {
    std::size_t item = 0, line = 0;
    int section = -1, prev_para = -1;
    bool top_by_flow = false;
    bool ok = false;  // false: the page starts in a table, or is blank
  };
  struct OldPages {
    std::vector<LaidOutPage> pages;
    std::vector<LineEntry> lines;
    std::vector<Resume> resume;
    std::size_t restart_page = 0;       // 1-based old page to place again from; 0: from the start
    std::size_t first_item_after = 0;   // first body item (new numbering) that may align
    std::ptrdiff_t item_delta = 0, para_delta = 0, section_delta = 0;
    Pos delta = 0;                      // how far positions after the edit moved
  };
  std::vector<Resume> resume_;
  // Paragraphs the edit did not touch keep their measured lines, moved by the edit's length.
  void KeepMeasured(MeasuredParas& old, const Edit& edit);
  // Pages are placed again from a page that starts before the item holding the edit (and before
  // the one ahead of it, whose keep rules look at the edited one), and stop where a page starts
  // as an old one did after the edit.
  void ChooseRestart(OldPages& old_pages, const Edit& edit) const;
  // What pagination worked from (the runs, paragraphs and body items) is made again by the next
  // Rebuild or Update, which needs only how many there were: it is released once the pages are
  // placed.
  std::size_t paras_before_ = 0, body_before_ = 0;
  void ReleaseParagraphs();
  // With a page sink: the pages before `pages_handed_` went to it and hold no lines.
  std::size_t pages_handed_ = 0;
  // Hands the pages before `to_page` to the sink, then releases them and the measured lines and
  // pieces of the paragraphs of the body items before `placed_items`, which are placed.
  void HandOver(std::size_t to_page, std::size_t placed_items);
  // Releases the measured lines and pieces of the paragraphs of the body items before
  // `placed_items`.
  void ReleaseParagraphsBefore(std::size_t placed_items);
  // Without the lines kept: the lines of the page being filled, and the paragraphs placed
  // before `placed_items`, let go when the page is done.
  void ReleasePlaced(std::size_t placed_items);
  void Paginate(OldPages* old = nullptr);
  // The old pages before the restart page, taken over; where placing resumes on the next.
  Resume KeepOldPagesBefore(PageState& ps, OldPages& old);
  // The old pages from the one met (0-based `aligned_old`) on, moved by the edit.
  void KeepOldPagesFrom(std::size_t aligned_old, OldPages& old);
  // Each page's first position, from the lines placed.
  void IndexPageStarts();
};
}  // namespace engine::layout
