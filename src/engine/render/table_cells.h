#pragma once
// Private to render: the cells of tables on one page, found from the lines laid out in them,
// with their shading and their border lines (the cell's own, else the table's).

#include <cairo.h>

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "engine/layout/laid_out.h"
#include "engine/render/source.h"

namespace engine::render {

class TableCells {
 public:
  // Gathers the cells that the page's lines of the main story (`from_main`) lie in.
  void Collect(const layout::LaidOutPage& page, const std::vector<bool>& from_main, Source& src);
  void DrawShading(cairo_t* cr) const;
  void DrawBorders(cairo_t* cr, Source& src) const;

 private:
  struct Cell {
    model::Pos mark = 0, row = 0;
    int depth = 1;
    double left = 0, right = 0, top = 0, bottom = 0;
    double text_left = 1e18, text_right = -1e18;
    // Room between the cell's edges and its text: its own margins, else its table's.
    double margin_top = 0, margin_left = 108, margin_bottom = 0, margin_right = 108;
    std::optional<std::uint32_t> shading;
    model::VMerge vmerge = model::VMerge::None;
  };
  using RowExtents = std::map<std::pair<model::Pos, int>, std::pair<double, double>>;  // (row mark, depth) -> top, bottom

  void AddLine(const layout::LaidOutLine& line, Source& src, std::map<std::pair<model::Pos, int>, std::size_t>& by_mark,
               RowExtents& rows);
  void WidenOuterCells();
  void ExtendRows(RowExtents& rows, const Source& src) const;
  void PlaceCells(RowExtents& rows);
  bool MergesDown(std::size_t i, const Source& src) const;
  bool PreviousCellInRow(std::size_t i, const Source& src) const;
  bool NextCellInRow(std::size_t i, const Source& src) const;

  std::vector<Cell> cells_;
};

}  // namespace engine::render
