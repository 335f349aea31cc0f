#include "host/libreoffice/places.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/lang/IllegalArgumentException.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextField.hpp>
#include <com/sun/star/text/XTextRangeCompare.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <rtl/ustring.hxx>

#include <cctype>
#include <string>

namespace host::libreoffice {

namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using rtl::OUString;

namespace {

std::string FromOu(const OUString& s) { return s.toUtf8().getStr(); }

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
        place_ = {.paragraph = paragraph_, .offset = Offset(paragraph, compare), .in_main_text = true};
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

  // The characters of `paragraph` before the target.
  std::int32_t Offset(const Reference<css::text::XTextRange>& paragraph,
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
      if (compare->compareRegionStarts(portion->getStart(), target_) <= 0) break;
      if (compare->compareRegionStarts(portion->getEnd(), target_) >= 0) {
        offset += counter.Length(portion);
        continue;
      }
      // The target lies inside this portion: count the part before it.
      const bool code = counter.InCode();
      if (counter.Length(portion) > 0 && !code) {
        Reference<css::text::XTextCursor> cursor = portion->getText()->createTextCursorByRange(portion->getStart());
        cursor->gotoRange(target_, true);
        offset += cursor->getString().getLength();
      }
      break;
    }
    return offset;
  }

  Reference<css::text::XTextRange> target_;
  Reference<css::uno::XInterface> target_text_;
  bool found_ = false;
  TextPlace place_;
  std::int32_t paragraph_ = 0;
};

}  // namespace

std::pair<TextPlace, TextPlace> FindPlaces(const Reference<css::text::XText>& body,
                                           const Reference<css::text::XTextRange>& range) {
  TextPlace a = PlaceFinder(range->getStart()).Find(body);
  bool collapsed = false;
  try {
    Reference<css::text::XTextRangeCompare> compare(range->getText(), UNO_QUERY);
    collapsed = compare.is() && compare->compareRegionStarts(range->getStart(), range->getEnd()) == 0;
  } catch (const css::lang::IllegalArgumentException&) {
    // The ends lie in different texts (the body and a cell): not an insertion point.
  }
  TextPlace b = collapsed ? a : PlaceFinder(range->getEnd()).Find(body);
  if (b.in_main_text && a.in_main_text && (b.paragraph < a.paragraph || (b.paragraph == a.paragraph && b.offset < a.offset)))
    std::swap(a, b);
  if (!a.in_main_text || !b.in_main_text) a = b = {.paragraph = 0, .offset = 0, .in_main_text = false};
  return {a, b};
}

}  // namespace host::libreoffice
