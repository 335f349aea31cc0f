// The text boxes of a shape (DrawingML wps:txbx, VML v:textbox), each read as a story of its own
// beside the shape's XML, which stays as it was read for writing back.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/ooxml/read_document_impl.h"

namespace engine::ooxml {

namespace {

// Text boxes inside text boxes deeper than this are kept in their shape's XML only.
constexpr int kMaxTextBoxDepth = 8;

}  // namespace

TextBoxes StoryReader::Impl::TextBoxesOf(const pugi::xml_node& el, std::vector<pugi::xml_node>& contents) {
  TextBoxes out;
  if (!el.find_node([](const pugi::xml_node& n) { return Is(n, "w:txbxContent"); })) return out;
  if (text_box_depth_ >= kMaxTextBoxDepth) {
    sink_.Add(part_.name, "text boxes nested deeper than 8 levels kept unread");
    return out;
  }
  // Depth first, in document order. Of an mc:AlternateContent only the branch read for the
  // content is walked, so a shape with its VML fallback gives its text box once; a text box's
  // own shapes are its story's.
  std::vector<pugi::xml_node> pending{el};
  while (!pending.empty()) {
    pugi::xml_node n = pending.back();
    pending.pop_back();
    if (Is(n, "w:txbxContent")) {
      Impl inner(*this, Nested{});
      inner.text_box_depth_ = text_box_depth_ + 1;
      out.stories.push_back(std::make_shared<const Story>(inner.ReadStoryOf(n)));
      contents.push_back(n);
      continue;
    }
    if (Is(n, "mc:AlternateContent")) n = Choose(n);
    const std::size_t at = pending.size();
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
      if (c.type() == pugi::node_element) pending.push_back(c);
    std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(at), pending.end());
  }
  return out;
}

}  // namespace engine::ooxml
