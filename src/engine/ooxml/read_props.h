#pragma once
// Parsing property elements (w:rPr, w:pPr, w:tblPr, w:trPr, w:tcPr, w:sectPr) into the model's
// property types, as the file states them (no inheritance applied).

#include <optional>
#include <string>

#include <pugixml.hpp>

#include "engine/model/attributes.h"
#include "engine/model/props.h"

namespace engine::ooxml {

// w:val of an on/off element: absent element -> nullopt, element without w:val -> true.
std::optional<bool> OnOff(const pugi::xml_node& el);
// A length in twips from a number or a measure with a unit ("12pt", "1in", "2.5cm", "3mm", "1pc",
// "1pi"); nullopt when absent, out of range, or in a unit it does not know ("1683ttp").
std::optional<model::Twips> Measure(const char* text);
std::optional<int> Int(const char* text);
// A font size in half-points, bounded as Word bounds it: 1 to 3276 (half a point to 1638 pt).
std::optional<int> HalfPoints(const char* text);
model::Color ParseColor(const char* val);
// "2024-03-01T10:00:00Z" and shorter forms; nullopt when absent or unreadable.
std::optional<model::DateTime> ParseDate(const char* text);
// Keeps the date's text in the mark (date_text) unless FormatDate gives it back from the date.
void SetDateText(model::RevisionMark& m, const char* text);
// The date's text as the file writes it, "" when the mark has no date from a file.
std::string WrittenDate(const model::RevisionMark& m);
// The w:ins/w:del/... element as a revision mark of `kind`.
model::RevisionMark ParseMark(const pugi::xml_node& el, model::RevisionKind kind);

std::string ToXml(const pugi::xml_node& el);

model::CharProps ParseRunProps(const pugi::xml_node& rpr);
model::ParaProps ParseParaProps(const pugi::xml_node& ppr);  // w:sectPr inside is left to the caller
model::SectionProps ParseSectionProps(const pugi::xml_node& sect);
model::TableProps ParseTableProps(const pugi::xml_node& tblpr);
model::RowProps ParseRowProps(const pugi::xml_node& trpr);
model::CellProps ParseCellProps(const pugi::xml_node& tcpr);

}  // namespace engine::ooxml
