#pragma once
// Visiting a tree of elements with pugixml's own search.

#include <pugixml.hpp>

namespace engine::ooxml {

// Calls `visit` on `root` and on every element under it, in document order. `visit` may change
// the attributes of the element it is given, not the tree.
template <typename Visit>
void ForEachElement(const pugi::xml_node& root, Visit&& visit) {
  visit(root);
  root.find_node([&](const pugi::xml_node& n) {
    if (n.type() == pugi::node_element) visit(n);
    return false;
  });
}

}  // namespace engine::ooxml
