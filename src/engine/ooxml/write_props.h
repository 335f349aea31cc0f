#pragma once
// Writing the model's property types as WordprocessingML property elements, children in the
// order the schema sequences require (EG_RPrBase, CT_PPrBase, CT_SectPr, CT_TblPrBase,
// CT_TrPrBase, CT_TcPr), revisions as the change elements that carry them.

#include <functional>
#include <string>
#include <string_view>

#include "engine/model/attributes.h"
#include "engine/model/props.h"
#include "engine/ooxml/write_xml.h"

namespace engine::ooxml {

// Ids of revision elements (w:ins, w:del, w:rPrChange, ...), unique within a document.
class RevisionIds {
 public:
  int Next() { return next_++; }

 private:
  int next_ = 1;
};

// "2001-12-21T14:05:09Z", "2001-12-21T14:05:09.25+02:00": the date with its fraction of a second
// and its zone as the model holds them.
std::string FormatDate(const model::DateTime& d);
// w:id, w:author (always, empty when the revision names none) and w:date (only when dated).
void WriteMarkAttrs(XmlWriter& w, const model::RevisionMark& mark, int id);
// An empty revision element such as <w:ins w:id=.. w:author=.. w:date=../>.
void WriteMarkElement(XmlWriter& w, std::string_view name, const model::RevisionMark& mark, RevisionIds& ids);

std::string_view JustificationName(model::Justification jc);
std::string ColorValue(const model::Color& c);

// The children of EG_RPrBase for `p`, without the w:rPr around them.
void WriteRunPropsBase(XmlWriter& w, const model::CharProps& p);
// A run's w:rPr: `p`, then w:rPrChange when `change` holds old character properties. Writes
// nothing when there is nothing to say.
void WriteRunProps(XmlWriter& w, const model::CharProps& p, const model::PropertyChange* change, RevisionIds& ids);
// The w:rPr of a paragraph mark (CT_ParaRPr): its insertion and deletion first, then `p`, then
// the w:rPrChange.
void WriteMarkRunProps(XmlWriter& w, const model::CharProps& p, const model::RevisionMark* ins,
                       const model::RevisionMark* del, const model::PropertyChange* change, RevisionIds& ids);
// The children of CT_PPrBase for `p`, without the w:pPr around them (the section is not written).
// `numbering_ins` marks the numbering as inserted (w:ins inside w:numPr).
void WriteParaPropsBase(XmlWriter& w, const model::ParaProps& p, const model::RevisionMark* numbering_ins = nullptr,
                        RevisionIds* ids = nullptr);
// A style's or numbering level's w:pPr (CT_PPrGeneral, no change); nothing when empty.
void WriteParaPropsElement(XmlWriter& w, const model::ParaProps& p);

// Relationship id for a header or footer part, "" when it cannot be written.
using PartRelId = std::function<std::string(const std::string& part)>;

// w:sectPr. Headers and footers are written when `rel_id` gives them an id; `change` adds a
// w:sectPrChange with the old properties.
void WriteSectionProps(XmlWriter& w, const model::SectionProps& s, const PartRelId& rel_id, RawChildren& raw,
                       const model::PropertyChange* change, RevisionIds& ids);
// w:tblPr, w:tblGrid is not part of it.
void WriteTableProps(XmlWriter& w, const model::TableProps& t, RawChildren& raw, const model::PropertyChange* change,
                     RevisionIds& ids);
// w:trPr with the row's insertion and deletion; nothing when empty.
void WriteRowProps(XmlWriter& w, const model::RowProps& r, RawChildren& raw, const model::RevisionMark* ins,
                   const model::RevisionMark* del, const model::PropertyChange* change, RevisionIds& ids);
// w:tcPr; nothing when empty.
void WriteCellProps(XmlWriter& w, const model::CellProps& c, RawChildren& raw, const model::PropertyChange* change,
                    RevisionIds& ids);

}  // namespace engine::ooxml
