#pragma once
// How a picture or shape stands in its story: in its line, or anchored in its paragraph and
// positioned on the page (DrawingML wp:anchor, VML shapes with position:absolute, tables that
// float beside the text), with the way text flows around it.

#include <memory>
#include <optional>
#include <string>

namespace engine::model {

class Story;

enum class Wrap { None, TopAndBottom, Square, Tight, Through };
enum class WrapSide { Both, Left, Right, Largest };
// What a position is measured from (wp:positionH/V relativeFrom, VML mso-position-*-relative,
// w:tblpPr w:horzAnchor/w:vertAnchor).
enum class RelativeTo { Column, Margin, Page, Paragraph, Line, Character, Other };

// One axis of an object's position: an offset (twips) or an alignment, from a reference.
struct Placement {
  RelativeTo from = RelativeTo::Column;
  std::optional<double> offset;   // wp:posOffset, twips
  std::optional<double> percent;  // wp14:pctPos?Offset, share of the reference (0..1)
  std::string align;              // wp:align: left, center, right, top, bottom, inside, outside
  friend bool operator==(const Placement&, const Placement&) = default;
};

// An object positioned on the page. Lengths are twips, fractional where the file states EMU.
struct Anchor {
  double width = 0, height = 0;
  Wrap wrap = Wrap::None;
  WrapSide side = WrapSide::Both;
  bool behind = false;  // drawn behind the text
  double dist_top = 0, dist_bottom = 0, dist_left = 0, dist_right = 0;
  Placement horizontal, vertical;
  // A text box sized to its text (a:spAutoFit): its text, and the room between its edges and
  // the text (twips). Its height is its text's with that room, taller or shorter than the
  // stated one; null for a box of the stated size and for any other object.
  struct FitToText {
    std::shared_ptr<const Story> text;
    double left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const FitToText&, const FitToText&) = default;
  };
  std::shared_ptr<const FitToText> fit_text;
  friend bool operator==(const Anchor&, const Anchor&) = default;
};

}  // namespace engine::model
