#pragma once
// What each character of a story carries besides its code: formatting, revision marks, the
// properties of a paragraph, cell or row mark, an embedded object. One immutable Attributes
// object is shared by every character of a run.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/model/drawing.h"
#include "engine/model/props.h"
#include "engine/model/shared_text.h"

namespace engine::model {

// Character codes with a meaning of their own in a story.
inline constexpr char16_t kParagraphMark = 0x000D;
inline constexpr char16_t kCellOrRowMark = 0x0007;  // MarkProps::kind tells which
inline constexpr char16_t kObjectChar = 0x0001;     // an inline picture or shape (Attributes::object)
inline constexpr char16_t kNoteReference = 0x0002;  // a footnote or endnote reference (Attributes::note)
inline constexpr char16_t kTab = 0x0009;
inline constexpr char16_t kLineBreak = 0x000B;
inline constexpr char16_t kPageBreak = 0x000C;
inline constexpr char16_t kColumnBreak = 0x000E;
inline constexpr char16_t kNonBreakingHyphen = 0x001E;
inline constexpr char16_t kSoftHyphen = 0x001F;

// A date and time of day as the file writes it. `fraction` holds the digits after the seconds'
// decimal point ("" for none) and `zone` the zone designator ("Z", "+02:00", "-0530", or "" when
// the file names none), each exactly as written. A date made in memory is Word's kind: local
// time marked "Z".
struct DateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  SharedText fraction;
  SharedText zone = WordZone();
  // "Z", one string for every date that has it.
  static const SharedText& WordZone() {
    static const SharedText z("Z");
    return z;
  }
  // The offset a numeric zone names, in minutes east of UTC ("+02:00" is 120); absent for "Z"
  // and for no zone, which is how Word writes its local time.
  std::optional<int> NumericOffset() const {
    if (zone.size() < 3 || (zone[0] != '+' && zone[0] != '-')) return std::nullopt;
    auto digit = [&](std::size_t i) { return i < zone.size() ? zone[i] - '0' : 0; };
    const std::size_t m = zone.size() > 3 && zone[3] == ':' ? 4 : 3;
    const int minutes = (digit(1) * 10 + digit(2)) * 60 + digit(m) * 10 + digit(m + 1);
    return zone[0] == '-' ? -minutes : minutes;
  }
  friend bool operator==(const DateTime&, const DateTime&) = default;
};

enum class RevisionKind : std::uint8_t { Insertion = 1, Deletion = 2, Property = 3 };

// One tracked change as a character carries it.
struct RevisionMark {
  RevisionKind kind = RevisionKind::Insertion;
  SharedText author;             // one string for all of an author's marks that the reader makes
  std::optional<DateTime> date;  // absent when the file gives none
  // The date exactly as the file writes it ("2024-03-01T10:00:00Z"), or "". Left empty when the
  // file writes what FormatDate(*date) gives back (nearly always), `date_text_formatted` telling so.
  SharedText date_text;
  // A moved passage: the deletion at its old place (move-from) and the insertion at its new one
  // (move-to), paired by `move_name`. To the host they are the deletion and insertion they are.
  bool move = false;
  bool date_text_formatted = false;
  SharedText move_name;
  // Same revision (for listing adjacent characters as one): kind, author and date.
  bool SameRevision(const RevisionMark& o) const { return kind == o.kind && author == o.author && date == o.date; }
  friend bool operator==(const RevisionMark&, const RevisionMark&) = default;
};

// A property change: the mark, and the properties as they were before it (for writing
// w:rPrChange, w:pPrChange, ...). Only the members of the changed kind are set.
struct PropertyChange {
  RevisionMark mark;  // kind is Property
  std::shared_ptr<const CharProps> old_char;
  std::shared_ptr<const ParaProps> old_para;
  std::shared_ptr<const RowProps> old_row;
  std::shared_ptr<const CellProps> old_cell;
  std::shared_ptr<const TableProps> old_table;
  std::shared_ptr<const SectionProps> old_section;
  bool numbering = false;  // a numbering change (w:numberingChange, w:ins in w:numPr)
  friend bool operator==(const PropertyChange&, const PropertyChange&) = default;
};

enum class MarkKind { Paragraph, Cell, Row };

// Carried by every paragraph-ending character (kParagraphMark, kCellOrRowMark).
struct MarkProps {
  MarkKind kind = MarkKind::Paragraph;
  int table_depth = 0;  // 0 outside tables; 1 in a table, 2 in a table nested in a cell, ...
  std::shared_ptr<const ParaProps> para;  // the paragraph this mark ends (also for cell marks)
  std::shared_ptr<const CellProps> cell;  // kind Cell
  std::shared_ptr<const RowProps> row;    // kind Row
  bool implied = false;  // the story's final mark where the file has none (its body ends with a table)
  // An inserted or deleted paragraph mark, row or cell is a revision of this mark's character
  // (Attributes::insertion / deletion); property changes of the mark go to Attributes::change.
  friend bool operator==(const MarkProps&, const MarkProps&) = default;
};

// A package part that an object refers to, kept so the object can be written again.
struct PartData {
  std::string name;          // part name in the package it was read from ("word/media/image1.png")
  std::string content_type;
  std::string bytes;
  friend bool operator==(const PartData&, const PartData&) = default;
};

// The stories of a shape's text boxes (w:txbxContent), in the order the shape holds them. They
// are read from the shape's `xml`, which is what is written back: two lists are equal whenever
// the objects' xml is.
struct TextBoxes {
  std::vector<std::shared_ptr<const Story>> stories;
  friend bool operator==(const TextBoxes&, const TextBoxes&) { return true; }
};

// A picture or shape: one object character.
struct ObjectData {
  std::int64_t width_emu = 0, height_emu = 0;  // extent (914400 EMU = 1 inch)
  // Positioned on the page (wp:anchor, an absolutely positioned VML shape); absent: in its line.
  std::optional<Anchor> anchor;
  // Relationship id of the picture shown (a:blip r:embed, v:imagedata r:id), "" when none
  // names a part in `parts`.
  std::string picture;
  // The w:drawing, w:pict or w:object element as read, written back unchanged; only the writer
  // uses it.
  std::string xml;
  // Relationship id in `xml` -> the part it names, or the external target for external links.
  std::map<std::string, PartData> parts;
  std::map<std::string, std::string> external_targets;
  TextBoxes text_boxes;
  friend bool operator==(const ObjectData&, const ObjectData&) = default;
};

struct NoteRef {
  bool endnote = false;
  int id = 0;  // key of the note's story in Document::footnotes or endnotes
  bool custom_mark = false;
  friend bool operator==(const NoteRef&, const NoteRef&) = default;
};

struct Attributes {
  std::shared_ptr<const CharProps> props;  // never null in a story (an empty CharProps for none)
  std::shared_ptr<const RevisionMark> insertion;
  std::shared_ptr<const RevisionMark> deletion;
  std::shared_ptr<const PropertyChange> change;
  std::shared_ptr<const MarkProps> mark;     // paragraph-ending characters only
  std::shared_ptr<const ObjectData> object;  // kObjectChar only
  std::shared_ptr<const NoteRef> note;       // kNoteReference only
  std::shared_ptr<const std::string> hyperlink;  // target of the hyperlink the character lies in
  // Ids of the comments anchored over the character, in ascending order (Definitions::comments).
  std::shared_ptr<const std::vector<int>> comments;

  // The revision a character is listed under: a deletion over an insertion over a property change.
  // Null when the character carries none.
  const RevisionMark* Listed() const {
    if (deletion) return deletion.get();
    if (insertion) return insertion.get();
    if (change) return &change->mark;
    return nullptr;
  }
  // Same pointers member by member: what lets two runs merge.
  bool SameAs(const Attributes& o) const {
    return props == o.props && insertion == o.insertion && deletion == o.deletion && change == o.change &&
           mark == o.mark && object == o.object && note == o.note && hyperlink == o.hyperlink && comments == o.comments;
  }
};

using AttrPtr = std::shared_ptr<const Attributes>;

// Two characters belong to the same listed revision: both carry one, of the same kind, author and date.
inline bool SameListedRevision(const Attributes& a, const Attributes& b) {
  const RevisionMark* x = a.Listed();
  const RevisionMark* y = b.Listed();
  return x != nullptr && y != nullptr && x->SameRevision(*y);
}

}  // namespace engine::model
