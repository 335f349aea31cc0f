// The story's reads: its characters, its runs and its paragraph ends, walked over the tree
// without changing it.

#include "engine/model/story.h"
#include "engine/model/story_tree.h"

#include <algorithm>
#include <cassert>
#include <iterator>

namespace engine::model {

namespace {

using detail::Leaf;
using detail::LeafAt;
using detail::Node;
using detail::Run;
using detail::RunAt;

// The runs of the leaf `n` (whose first character is at `base`) overlapping [start, end), from
// the one holding `start` (a leaf holds several paragraphs, each visited on its own).
void VisitLeafRuns(const Node* n, Pos base, Pos start, Pos end,
                   const std::function<void(Pos, std::u16string_view, const Attributes&)>& fn) {
  const Leaf& leaf = n->AsLeaf();
  // Run ends are exclusive, so the first end beyond the offset belongs to the run that holds it:
  // with ends 3 and 7, offset 3 falls in the second run. The floor of 0 serves a leaf that begins
  // after start.
  auto it = std::upper_bound(leaf.runs.begin(), leaf.runs.end(), std::max<Pos>(start - base, 0),
                             [](Pos p, const Run& r) { return p < r.end; });
  // A run stores only its end; it starts where the one before it ends.
  Pos run_start = it == leaf.runs.begin() ? 0 : std::prev(it)->end;
  for (; it != leaf.runs.end() && base + run_start < end; ++it) {
    const Run& r = *it;
    const Pos s = std::max(base + run_start, start), e = std::min(base + r.end, end);
    // An empty range that falls inside the leaf gets this far and must not reach fn as an empty
    // piece.
    if (s < e)
      fn(s, n->Text().substr(static_cast<std::size_t>(s - base), static_cast<std::size_t>(e - s)),
         *r.attrs);
    run_start = r.end;
  }
}

// Goes left before right, so fn sees the runs in story order. A run that goes on in the next leaf
// arrives in pieces, one for each leaf.
void VisitRuns(const Node* n, Pos base, Pos start, Pos end,
               const std::function<void(Pos, std::u16string_view, const Attributes&)>& fn) {
  if (n == nullptr || end <= base || start >= base + n->length) return;
  if (!n->IsLeaf()) {
    VisitRuns(n->left.get(), base, start, end, fn);
    VisitRuns(n->right.get(), base + n->left->length, start, end, fn);
    return;
  }
  VisitLeafRuns(n, base, start, end, fn);
}

void VisitParagraphEnds(const Node* n, Pos base, const std::function<void(Pos, const Attributes&)>& fn) {
  // The count covers the whole subtree, so stretches without a paragraph end are passed over
  // unvisited.
  if (n == nullptr || n->marks == 0) return;
  if (!n->IsLeaf()) {
    VisitParagraphEnds(n->left.get(), base, fn);
    VisitParagraphEnds(n->right.get(), base + n->left->length, fn);
    return;
  }
  const Leaf& leaf = n->AsLeaf();
  auto run = leaf.runs.begin();
  // Marks and runs both ascend, so run only moves forward. With run ends 4 and 9, a mark at 3
  // stays in the first run and one at 4 moves on to the second.
  for (const std::uint16_t at : leaf.mark_at) {
    while (run->end <= at) ++run;
    fn(base + at, *run->attrs);
  }
}

void CollectText(const Node* n, Pos base, Pos start, Pos end, std::u16string& out) {
  if (n == nullptr || end <= base || start >= base + n->length) return;
  if (!n->IsLeaf()) {
    CollectText(n->left.get(), base, start, end, out);
    CollectText(n->right.get(), base + n->left->length, start, end, out);
    return;
  }
  const Pos s = std::max(base, start), e = std::min(base + n->length, end);
  out.append(n->Text().substr(static_cast<std::size_t>(s - base), static_cast<std::size_t>(e - s)));
}

}  // namespace

Pos Story::Length() const { return root_ ? root_->length : 0; }

char16_t Story::CharAt(Pos p) const {
  assert(p >= 0 && p < Length());
  // LeafAt changes p in place, from a story position to an offset in the leaf.
  const Leaf& leaf = LeafAt(root_.get(), p);
  return leaf.Text()[static_cast<std::size_t>(p)];
}

// The reference is to the pointer held in the leaf's run, so it must not be used after that leaf
// is gone.
const AttrPtr& Story::AttrsAt(Pos p) const {
  assert(p >= 0 && p < Length());
  const Leaf& leaf = LeafAt(root_.get(), p);
  return RunAt(leaf, p);
}

std::u16string Story::Text(Pos start, Pos end) const {
  start = std::clamp(start, 0, Length());
  // Clamping end against the clamped start turns a reversed range into an empty one. An empty
  // story also returns below, before its null root is walked.
  end = std::clamp(end, start, Length());
  if (start == end) return {};
  // A stretch inside one leaf (most that are asked for) is a part of its text.
  Pos off = start;
  const Leaf& leaf = LeafAt(root_.get(), off);
  if (off + (end - start) <= leaf.length)
    return std::u16string(leaf.Text().substr(static_cast<std::size_t>(off), static_cast<std::size_t>(end - start)));
  std::u16string out;
  out.reserve(static_cast<std::size_t>(end - start));
  CollectText(root_.get(), 0, start, end, out);
  return out;
}

void Story::ForEachRun(Pos start, Pos end,
                       const std::function<void(Pos, std::u16string_view, const Attributes&)>& fn) const {
  VisitRuns(root_.get(), 0, start, end, fn);
}

// Takes a bare pointer to the root, which does not keep the tree alive: the cursor must not be
// used once the story has let go of that root.
Story::RunCursor::RunCursor(const Story& story) : root_(story.root_.get()) {}

const Node* Story::RunCursor::LeafAt(Pos p) {
  // Up to the lowest node holding p, then down from there.
  while (!path_.empty() && (p < path_.back().base || p >= path_.back().base + path_.back().node->length)) path_.pop_back();
  // Only the first call, or a p outside the last path's nodes up to the root, starts again here.
  if (path_.empty()) path_.push_back({root_, 0});
  for (;;) {
    const auto [n, base] = path_.back();
    if (n->IsLeaf()) return n;
    if (p < base + n->left->length) path_.push_back({n->left.get(), base});
    else path_.push_back({n->right.get(), base + n->left->length});
  }
}

void Story::RunCursor::ForEachRun(Pos start, Pos end,
                                  const std::function<void(Pos, std::u16string_view, const Attributes&)>& fn) {
  const Pos length = root_ != nullptr ? root_->length : 0;
  start = std::clamp(start, 0, length);
  end = std::clamp(end, start, length);
  for (Pos p = start; p < end;) {
    const Node* leaf = LeafAt(p);
    const Pos base = path_.back().base;
    VisitLeafRuns(leaf, base, p, end, fn);
    // On to the first character of the next leaf, which LeafAt reaches by climbing only as far as
    // the nearest shared ancestor.
    p = base + leaf->length;
  }
}

void Story::ForEachParagraphEnd(const std::function<void(Pos, const Attributes&)>& fn) const {
  VisitParagraphEnds(root_.get(), 0, fn);
}

}  // namespace engine::model
