#pragma once
// The story tree's nodes, for the files that make up the story: its leaves and inner nodes,
// and the small queries of them that both the tree's edits and its boundary counting use.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/model/story.h"

namespace engine::model::detail {

// Offsets and counts inside one leaf, which holds at most kMaxLeaf characters: 16 bits each, so
// that a run takes 24 bytes, not 32 (a story holds a run or two for every revision).
using LeafPos = std::uint16_t;
static_assert(Story::kMaxLeaf <= 0xFFFF, "a leaf's offsets are 16 bits");

struct Run {
  Run() = default;
  Run(Pos end_at, AttrPtr a, Pos rev = 0, Pos seg = 0)
      : attrs(std::move(a)), end(static_cast<LeafPos>(end_at)), rev_cum(static_cast<LeafPos>(rev)),
        seg_cum(static_cast<LeafPos>(seg)) {}
  AttrPtr attrs;
  LeafPos end = 0;  // exclusive, offset in the leaf
  // Revision starts and segment starts among the runs of the leaf up to this one, counted as if
  // the leaf began the story; kept so that queries inside a leaf are binary searches.
  LeafPos rev_cum = 0, seg_cum = 0;
};

struct Leaf;

// An inner node (left and right set) or the common part of a leaf (a Leaf, neither set): inner
// nodes, as many as the leaves, carry none of a leaf's lists.
struct Node {
  std::shared_ptr<const Node> left, right;
  Pos length = 0;
  Pos marks = 0;       // paragraph-ending characters
  Pos rev_starts = 0;  // characters that start a listed revision (counted within this subtree)
  Pos seg_starts = 0;  // characters whose revision class differs from the previous one's
  int height = 1;
  const Attributes* first = nullptr;  // attributes of the first and last character
  const Attributes* last = nullptr;

  bool IsLeaf() const { return left == nullptr; }
  // A node without children is always made as a Leaf.
  const Leaf& AsLeaf() const;
  Leaf& AsLeaf();
  bool IsView() const;
  std::u16string_view Text() const;
};

struct Leaf : Node {
  std::u16string text;    // its characters, unless it shows a part of another leaf's
  // The leaf (one with characters of its own) whose [view_at, view_at + length) are this
  // leaf's characters, shared instead of copied (a long part cut out of a leaf for a slice).
  std::shared_ptr<const Leaf> view_of;
  std::uint16_t view_at = 0;
  std::vector<Run> runs;
  std::vector<std::uint16_t> mark_at;  // offsets of its paragraph-ending characters
};

inline const Leaf& Node::AsLeaf() const { return static_cast<const Leaf&>(*this); }
inline Leaf& Node::AsLeaf() { return static_cast<Leaf&>(*this); }
inline bool Node::IsView() const { return AsLeaf().view_of != nullptr; }
inline std::u16string_view Node::Text() const {
  const Leaf& l = AsLeaf();
  if (l.view_of) return std::u16string_view(l.view_of->text).substr(l.view_at, static_cast<std::size_t>(length));
  return l.text;
}

using NodePtr = std::shared_ptr<const Node>;

// Characters of one revision class: both carry no listed revision, or the same one.
inline bool SameClass(const Attributes* a, const Attributes* b) {
  if (a == b) return true;
  const RevisionMark* x = a->Listed();
  const RevisionMark* y = b->Listed();
  if (x == nullptr || y == nullptr) return x == y;
  return x == y || x->SameRevision(*y);
}
inline bool SameRevisionRun(const Attributes* a, const Attributes* b) {
  const RevisionMark* x = a->Listed();
  return x != nullptr && SameClass(a, b);
}

// The leaf holding p (0 <= p < length) and p's offset in it.
inline const Leaf& LeafAt(const Node* n, Pos& p) {
  while (!n->IsLeaf()) {
    if (p < n->left->length) {
      n = n->left.get();
    } else {
      p -= n->left->length;
      n = n->right.get();
    }
  }
  return n->AsLeaf();
}

inline const AttrPtr& RunAt(const Leaf& leaf, Pos off) {
  auto it = std::upper_bound(leaf.runs.begin(), leaf.runs.end(), off,
                             [](Pos v, const Run& r) { return v < r.end; });
  return it->attrs;
}

}  // namespace engine::model::detail
