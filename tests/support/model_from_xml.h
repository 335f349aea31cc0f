#pragma once
// Model values read from an XML fragment by the reader's own functions, for tests of layout and
// drawing that state their input as the file would.

#include <string>

#include <pugixml.hpp>

#include "engine/model/attributes.h"
#include "engine/ooxml/read_drawing.h"
#include "engine/ooxml/read_props.h"

namespace test_ooxml {

// A w:tblPr element as the reader reads it.
inline engine::model::TableProps TableFromXml(const std::string& tbl_pr) {
  pugi::xml_document d;
  d.load_string(tbl_pr.c_str());
  return engine::ooxml::ParseTableProps(d.document_element());
}

// A w:drawing, w:pict or w:object element (or any element holding one) as the reader reads its
// extent and anchor; of `cx` x `cy` EMU when they are given.
inline engine::model::ObjectData ObjectFromXml(const std::string& xml, long cx = -1, long cy = -1) {
  pugi::xml_document d;
  d.load_string(xml.c_str());
  engine::model::ObjectData o;
  o.xml = xml;
  std::tie(o.width_emu, o.height_emu) = engine::ooxml::ObjectExtent(d.document_element());
  if (cx >= 0) o.width_emu = cx;
  if (cy >= 0) o.height_emu = cy;
  o.anchor = engine::ooxml::ParseAnchor(d.document_element(), o.width_emu, o.height_emu);
  return o;
}

}  // namespace test_ooxml
