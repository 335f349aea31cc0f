#include "host/libreoffice/places.h"
#include "host/libreoffice/ou_text.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/text/XParagraphCursor.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextTablesSupplier.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextField.hpp>
#include <com/sun/star/text/XTextRangeCompare.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <rtl/ustring.hxx>

#include <cctype>
#include <future>
#include <optional>
#include <string>

namespace host::libreoffice {

namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using rtl::OUString;

namespace {


// The engine's count of the characters of one text portion, and how it treats what follows.
class PortionCounter {
 public:
  // The portion's whole length; a portion of field code text counts nothing.
  std::int32_t Length(const Reference<css::text::XTextRange>& portion) {
    Reference<css::beans::XPropertySet> props(portion, UNO_QUERY);
    OUString type;
    if (props.is()) props->getPropertyValue("TextPortionType") >>= type;
    if (type == "Text") return in_code_ ? 0 : portion->getString().getLength();
    if (type == "TextField") {
      Reference<css::text::XTextField> field;
      props->getPropertyValue("TextField") >>= field;
      return field.is() ? field->getPresentation(false).getLength() : 0;
    }
    if (type == "Footnote" || type == "Frame") return 1;
    // A field mark's code, between its start and its separator, is not text in the snapshot.
    if (type == "TextFieldStart") in_code_ = true;
    if (type == "TextFieldSeparator" || type == "TextFieldEnd") in_code_ = false;
    return 0;
  }
  bool InCode() const { return in_code_; }

 private:
  bool in_code_ = false;
};

// The characters of `paragraph` before `target`, which lies in it, as the snapshot counts them.
std::int32_t OffsetIn(const Reference<css::text::XTextRange>& paragraph, const Reference<css::text::XTextRange>& target,
                      const Reference<css::text::XTextRangeCompare>& compare) {
  Reference<css::container::XEnumerationAccess> access(paragraph, UNO_QUERY);
  if (!access.is()) return 0;
  PortionCounter counter;
  std::int32_t offset = 0;
  Reference<css::container::XEnumeration> portions = access->createEnumeration();
  while (portions->hasMoreElements()) {
    Reference<css::text::XTextRange> portion(portions->nextElement(), UNO_QUERY);
    if (!portion.is()) continue;
    // Portions that start at or after the target are not before it.
    if (compare->compareRegionStarts(portion->getStart(), target) <= 0) break;
    if (compare->compareRegionStarts(portion->getEnd(), target) >= 0) {
      offset += counter.Length(portion);
      continue;
    }
    // The target lies inside this portion: count the part before it.
    const bool code = counter.InCode();
    if (counter.Length(portion) > 0 && !code) {
      Reference<css::text::XTextCursor> cursor = portion->getText()->createTextCursorByRange(portion->getStart());
      cursor->gotoRange(target, true);
      offset += cursor->getString().getLength();
    }
    break;
  }
  return offset;
}

// Finds the TextPlace of one range's start by walking the main text in reading order.
class PlaceFinder {
 public:
  explicit PlaceFinder(const Reference<css::text::XTextRange>& target)
      : target_(target), target_text_(target->getText(), UNO_QUERY) {}

  TextPlace Find(const Reference<css::text::XText>& body) {
    Walk(body);
    if (!found_) return {.paragraph = 0, .offset = 0, .in_main_text = false};
    return place_;
  }

 private:
  void Walk(const Reference<css::text::XText>& text) {
    Reference<css::container::XEnumerationAccess> access(text, UNO_QUERY);
    if (!access.is()) return;
    const Reference<css::uno::XInterface> self(text, UNO_QUERY);
    Reference<css::text::XTextRangeCompare> compare;
    if (self == target_text_) compare.set(text, UNO_QUERY);
    Reference<css::container::XEnumeration> items = access->createEnumeration();
    while (!found_ && items->hasMoreElements()) {
      const css::uno::Any item = items->nextElement();
      Reference<css::text::XTextTable> table(item, UNO_QUERY);
      if (table.is()) {
        WalkTable(table);
        continue;
      }
      Reference<css::text::XTextRange> paragraph(item, UNO_QUERY);
      // The first paragraph whose end is not before the target holds it.
      if (compare.is() && paragraph.is() && compare->compareRegionStarts(target_, paragraph->getEnd()) >= 0) {
        found_ = true;
        place_ = {.paragraph = paragraph_, .offset = OffsetIn(paragraph, target_, compare), .in_main_text = true};
        return;
      }
      ++paragraph_;
    }
  }

  // The cells row by row (getCellNames lists them so), each row ended by one more paragraph.
  void WalkTable(const Reference<css::text::XTextTable>& table) {
    const css::uno::Sequence<OUString> names = table->getCellNames();
    std::string row;
    for (const OUString& name : names) {
      const std::string this_row = RowOf(FromOu(name));
      if (!row.empty() && this_row != row) ++paragraph_;
      row = this_row;
      Walk(Reference<css::text::XText>(table->getCellByName(name), UNO_QUERY));
      if (found_) return;
    }
    if (!row.empty()) ++paragraph_;
  }

  // "B12" -> "12"; a split cell "A1.2.1" belongs to the row of "A1".
  static std::string RowOf(const std::string& name) {
    std::string top = name.substr(0, name.find('.'));
    std::size_t i = 0;
    while (i < top.size() && std::isalpha(static_cast<unsigned char>(top[i]))) ++i;
    return top.substr(i);
  }

  Reference<css::text::XTextRange> target_;
  Reference<css::uno::XInterface> target_text_;
  bool found_ = false;
  TextPlace place_;
  std::int32_t paragraph_ = 0;
};

std::int32_t LineEnds(const OUString& text) {
  std::int32_t n = 0;
  for (sal_Int32 i = 0; i < text.getLength(); ++i)
    if (text[i] == '\n') ++n;
  return n;
}

// "B12" -> column 1, row 11 (Writer names the columns A to Z, then a to z); false for a split
// cell ("A1.2.1") or a column beyond those.
bool CellOf(const std::string& name, std::int32_t& row, std::int32_t& column) {
  if (name.size() < 2 || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
  column = std::isupper(static_cast<unsigned char>(name[0])) ? name[0] - 'A' : name[0] - 'a' + 26;
  row = 0;
  for (std::size_t i = 1; i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
    row = row * 10 + (name[i] - '0');
  }
  return --row >= 0;
}

// The place of `target` (a collapsed range) counted by lines: the text before it in its own
// text (the body, or a cell of a table of the body) in one string, and its paragraph's
// portions. nullopt when it lies elsewhere (a header, a note, a frame, a nested or split
// cell), which the walk settles.
std::optional<TextPlace> PlaceByLines(const Reference<css::text::XTextDocument>& doc,
                                      const Reference<css::text::XText>& body,
                                      const Reference<css::text::XTextRange>& target) {
  const Reference<css::text::XText> text = target->getText();
  TextPlace place{.by_lines = true};
  if (Reference<css::uno::XInterface>(text, UNO_QUERY) != Reference<css::uno::XInterface>(body, UNO_QUERY)) {
    Reference<css::beans::XPropertySet> props(target, UNO_QUERY);
    Reference<css::text::XTextTable> table;
    Reference<css::beans::XPropertySet> cell;
    if (props.is()) {
      props->getPropertyValue("TextTable") >>= table;
      props->getPropertyValue("Cell") >>= cell;
    }
    if (!table.is() || !cell.is()) return std::nullopt;
    // Only a cell of a table that lies in the body itself, named by its row and column.
    const Reference<css::text::XTextRange> anchor = table->getAnchor();
    if (Reference<css::uno::XInterface>(anchor->getText(), UNO_QUERY) != Reference<css::uno::XInterface>(body, UNO_QUERY))
      return std::nullopt;
    OUString name;
    cell->getPropertyValue("CellName") >>= name;
    if (!CellOf(FromOu(name), place.row, place.column)) return std::nullopt;
    // The body's tables before this one (the office lists them in no particular order).
    Reference<css::container::XIndexAccess> tables(
        Reference<css::text::XTextTablesSupplier>(doc, UNO_QUERY_THROW)->getTextTables(), UNO_QUERY_THROW);
    Reference<css::text::XTextRangeCompare> compare(body, UNO_QUERY_THROW);
    place.table = 0;
    for (sal_Int32 i = 0; i < tables->getCount(); ++i) {
      Reference<css::text::XTextContent> other(tables->getByIndex(i), UNO_QUERY);
      if (!other.is()) continue;
      const Reference<css::text::XTextRange> other_anchor = other->getAnchor();
      if (Reference<css::uno::XInterface>(other_anchor->getText(), UNO_QUERY) !=
          Reference<css::uno::XInterface>(body, UNO_QUERY))
        continue;
      if (compare->compareRegionStarts(other_anchor, anchor) > 0) ++place.table;
    }
  }
  // Two cursors anchored at the target, each going on a thread of its own (each call is a round
  // trip of the pipe): one over the whole text before it, one over its paragraph's start.
  std::future<std::int32_t> lines = std::async(std::launch::async, [&] {
    const Reference<css::text::XTextCursor> before = text->createTextCursorByRange(target);
    before->gotoStart(true);
    return LineEnds(before->getString());
  });
  Reference<css::text::XParagraphCursor> stretch(text->createTextCursorByRange(target), UNO_QUERY_THROW);
  // The characters of its paragraph before it: the portions of the stretch from the paragraph's
  // start to it, which the office cuts at its ends.
  stretch->gotoStartOfParagraph(true);
  if (!stretch->isCollapsed()) {
    Reference<css::container::XEnumeration> items =
        Reference<css::container::XEnumerationAccess>(stretch, UNO_QUERY_THROW)->createEnumeration();
    Reference<css::container::XEnumerationAccess> part;
    if (items->hasMoreElements()) items->nextElement() >>= part;
    if (part.is()) {
      PortionCounter counter;
      Reference<css::container::XEnumeration> portions = part->createEnumeration();
      while (portions->hasMoreElements()) {
        Reference<css::text::XTextRange> portion(portions->nextElement(), UNO_QUERY);
        if (portion.is()) place.offset += counter.Length(portion);
      }
    }
  }
  place.lines = lines.get();
  return place;
}

TextPlace PlaceOf(const Reference<css::text::XTextDocument>& doc, const Reference<css::text::XText>& body,
                  const Reference<css::text::XTextRange>& target) {
  if (std::optional<TextPlace> place = PlaceByLines(doc, body, target)) return *place;
  return PlaceFinder(target).Find(body);
}

}  // namespace

std::pair<TextPlace, TextPlace> FindPlaces(const Reference<css::text::XTextDocument>& doc,
                                           const Reference<css::text::XTextCursor>& range) {
  // The body asked for on a thread of its own meanwhile (one round trip of the pipe fewer on
  // the way); an insertion point is its own start (another one fewer).
  std::future<Reference<css::text::XText>> body_text = std::async(std::launch::async, [&] { return doc->getText(); });
  const bool collapsed = range->isCollapsed();
  const Reference<css::text::XText> body = body_text.get();
  // A selection's end is placed on a thread of its own while its start is.
  std::future<TextPlace> end;
  if (!collapsed) end = std::async(std::launch::async, [&] { return PlaceOf(doc, body, range->getEnd()); });
  TextPlace a = PlaceOf(doc, body, collapsed ? Reference<css::text::XTextRange>(range.get()) : range->getStart());
  TextPlace b = collapsed ? a : end.get();
  if (!a.in_main_text || !b.in_main_text) a = b = {.paragraph = 0, .offset = 0, .in_main_text = false};
  return {a, b};
}

}  // namespace host::libreoffice
