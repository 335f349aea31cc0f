#pragma once
// Border lines as a document states them: of paragraphs (w:pBdr), tables (w:tblBorders) and
// table cells (w:tcBorders), one optional line per side.

#include <optional>
#include <string>

#include "engine/model/color.h"

namespace engine::model {

struct BorderLine {
  std::string style = "none";  // w:val: "single", "double", "none", ...
  int size = 0;                // eighths of a point (w:sz); 0 when the file states none
  int space = 0;               // points (w:space)
  Color color;
  // A line is drawn: a style other than none and nil.
  bool Drawn() const { return !style.empty() && style != "none" && style != "nil"; }
  friend bool operator==(const BorderLine&, const BorderLine&) = default;
};

struct ParaBorders {
  std::optional<BorderLine> top, left, bottom, right, between, bar;
  friend bool operator==(const ParaBorders&, const ParaBorders&) = default;
};

// The sides of a table or a cell; w:start and w:end are read as left and right. The inside
// rules (between rows, between columns) belong to tables; a cell states none.
struct TableBorders {
  std::optional<BorderLine> top, left, bottom, right, inside_h, inside_v;
  bool Empty() const { return !top && !left && !bottom && !right && !inside_h && !inside_v; }
  friend bool operator==(const TableBorders&, const TableBorders&) = default;
};

}  // namespace engine::model
