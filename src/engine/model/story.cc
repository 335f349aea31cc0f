// The story tree: a persistent AVL tree whose leaves hold the characters and their runs.
// Internal nodes hold no characters; every node caches the summaries of story.h (invariant 4).
// The tree's edits, its building and its checks; its reads are in story_read.cc.

#include "engine/model/story.h"
#include "engine/model/story_tree.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <unordered_map>
#include <utility>

namespace engine::model {

namespace {

using detail::Leaf;
using detail::Node;
using detail::NodePtr;
using detail::Run;
using detail::SameClass;
using detail::SameRevisionRun;

bool IsParagraphEnd(char16_t c) { return c == kParagraphMark || c == kCellOrRowMark; }

int Height(const NodePtr& n) { return n ? n->height : 0; }

// Recomputes a leaf's summaries of its runs, in place; its text and mark offsets are set. The
// runs before `from` are known to be as they were, with their counts.
void RecomputeRuns(Leaf& n, std::size_t from = 0) {
  if (!n.IsView()) n.length = static_cast<Pos>(n.text.size());
  n.marks = static_cast<Pos>(n.mark_at.size());
  from = std::min(from, n.runs.size());
  n.rev_starts = from == 0 ? 0 : n.runs[from - 1].rev_cum;
  n.seg_starts = from == 0 ? 0 : n.runs[from - 1].seg_cum;
  const Attributes* prev = from == 0 ? nullptr : n.runs[from - 1].attrs.get();
  for (auto it = n.runs.begin() + static_cast<std::ptrdiff_t>(from); it != n.runs.end(); ++it) {
    Run& r = *it;
    const Attributes* a = r.attrs.get();
    if (prev == nullptr || !SameClass(prev, a)) ++n.seg_starts;
    if (a->Listed() != nullptr && (prev == nullptr || !SameRevisionRun(prev, a))) ++n.rev_starts;
    r.rev_cum = n.rev_starts;
    r.seg_cum = n.seg_starts;
    prev = a;
  }
  n.first = n.runs.front().attrs.get();
  n.last = n.runs.back().attrs.get();
}

// Recomputes a leaf's summaries from its text and runs, in place.
void RecomputeLeaf(Leaf& n) {
  n.mark_at.clear();
  const std::u16string_view text = n.Text();
  for (std::size_t i = 0; i < text.size(); ++i)
    if (IsParagraphEnd(text[i])) n.mark_at.push_back(static_cast<std::uint16_t>(i));
  RecomputeRuns(n);
}

NodePtr MakeLeaf(std::u16string text, std::vector<Run> runs) {
  auto n = std::make_shared<Leaf>();
  n->text = std::move(text);
  n->runs = std::move(runs);
  RecomputeLeaf(*n);
  return n;
}

// A leaf whose mark offsets are known already (those of the leaves it is made from).
NodePtr MakeLeaf(std::u16string text, std::vector<Run> runs, std::vector<std::uint16_t> mark_at) {
  auto n = std::make_shared<Leaf>();
  n->text = std::move(text);
  n->runs = std::move(runs);
  n->mark_at = std::move(mark_at);
  RecomputeRuns(*n);
  return n;
}

NodePtr MakeInner(NodePtr l, NodePtr r) {
  auto n = std::make_shared<Node>();
  n->length = l->length + r->length;
  n->marks = l->marks + r->marks;
  n->rev_starts = l->rev_starts + r->rev_starts - (SameRevisionRun(l->last, r->first) ? 1 : 0);
  n->seg_starts = l->seg_starts + r->seg_starts - (SameClass(l->last, r->first) ? 1 : 0);
  n->height = 1 + std::max(l->height, r->height);
  n->first = l->first;
  n->last = r->last;
  n->left = std::move(l);
  n->right = std::move(r);
  return n;
}

// Recomputes an inner node's summaries from its children, in place.
void Summarize(Node& n) {
  const Node& l = *n.left;
  const Node& r = *n.right;
  n.length = l.length + r.length;
  n.marks = l.marks + r.marks;
  n.rev_starts = l.rev_starts + r.rev_starts - (SameRevisionRun(l.last, r.first) ? 1 : 0);
  n.seg_starts = l.seg_starts + r.seg_starts - (SameClass(l.last, r.first) ? 1 : 0);
  n.height = 1 + std::max(l.height, r.height);
  n.first = l.first;
  n.last = r.last;
}

// Makes room in a leaf's text for `extra` more characters: to the next multiple of kRoomStep,
// never past kMaxLeaf. A leaf grown by doubling, as a string grows, would keep up to half of
// itself unused (a story holds thousands of leaves); a leaf holds at most kMaxLeaf, so growing
// in steps costs a bounded number of copies of it.
constexpr std::size_t kRoomStep = 128;

void MakeRoom(std::u16string& text, std::size_t extra) {
  const std::size_t needed = text.size() + extra;
  if (needed <= text.capacity()) return;
  const std::size_t stepped = (needed + kRoomStep - 1) / kRoomStep * kRoomStep;
  std::u16string grown;  // made afresh: reserve on a grown string would double it
  grown.reserve(std::max(needed, std::min<std::size_t>(Story::kMaxLeaf, stepped)));
  grown.append(text);
  text.swap(grown);
}

// The inner nodes on the way down to a leaf, to be summarised again on the way back up. A
// balanced tree is at most some 1.44 log2(n) high: a fixed array, not a list grown on the heap.
class Path {
 public:
  static constexpr int kMaxHeight = 64;
  static bool Fits(const Node& root) { return root.height <= kMaxHeight; }
  void push_back(Node* n) { nodes_[size_++] = n; }
  // From the lowest up; a node whose summaries come out as they were leaves those above as
  // they are too, and one whose length and mark count alone changed changes those of the
  // nodes above by as much and nothing else of theirs.
  void SummarizeUp() const {
    for (int i = size_ - 1; i >= 0; --i) {
      Node& n = *nodes_[i];
      const Summary before = Summary::Of(n);
      Summarize(n);
      const Summary after = Summary::Of(n);
      if (after == before) return;
      if (after.SameBesideCounts(before)) {
        for (int k = i - 1; k >= 0; --k) {
          nodes_[k]->length += after.length - before.length;
          nodes_[k]->marks += after.marks - before.marks;
        }
        return;
      }
    }
  }

 private:
  struct Summary {
    Pos length, marks, rev_starts, seg_starts;
    int height;
    const Attributes* first;
    const Attributes* last;
    static Summary Of(const Node& n) {
      return {n.length, n.marks, n.rev_starts, n.seg_starts, n.height, n.first, n.last};
    }
    bool SameBesideCounts(const Summary& o) const {
      return rev_starts == o.rev_starts && seg_starts == o.seg_starts && height == o.height && first == o.first &&
             last == o.last;
    }
    friend bool operator==(const Summary&, const Summary&) = default;
  };

 public:

 private:
  std::array<Node*, kMaxHeight> nodes_{};
  int size_ = 0;
};

// Appends the leaf `piece` to the last leaf in place, when this tree alone holds every node of
// its right spine and the last leaf has room: O(piece + log n). False when it cannot.
bool AppendInPlace(NodePtr& root, const Node& piece_node) {
  if (!root || root.use_count() != 1 || !piece_node.IsLeaf() || root.get() == &piece_node || !Path::Fits(*root)) return false;
  const Leaf& piece = piece_node.AsLeaf();
  Path spine;
  // Nodes are made non-const (make_shared<Node>) and only this tree refers to them.
  Node* n = const_cast<Node*>(root.get());
  while (!n->IsLeaf()) {
    if (n->right.use_count() != 1) return false;
    spine.push_back(n);
    n = const_cast<Node*>(n->right.get());
  }
  // A story appended to itself reaches its own last leaf through `piece`. A view's characters
  // are not its own to grow, and a view piece stays shared.
  if (n == &piece_node || n->IsView() || piece.IsView() || n->length + piece.length > Story::kMaxLeaf) return false;
  Leaf& leaf = n->AsLeaf();
  const Pos base = leaf.length;
  MakeRoom(leaf.text, piece.text.size());
  leaf.text += piece.text;
  for (std::uint16_t m : piece.mark_at) leaf.mark_at.push_back(static_cast<std::uint16_t>(base + m));
  for (const Run& r : piece.runs) {
    Run& last = leaf.runs.back();
    const Attributes* a = r.attrs.get();
    if (last.attrs->SameAs(*a)) {
      last.end = base + r.end;
      continue;
    }
    if (!SameClass(last.attrs.get(), a)) ++leaf.seg_starts;
    if (a->Listed() != nullptr && !SameRevisionRun(last.attrs.get(), a)) ++leaf.rev_starts;
    leaf.runs.push_back({base + r.end, r.attrs, leaf.rev_starts, leaf.seg_starts});
  }
  leaf.length += piece.length;
  leaf.marks += piece.marks;
  leaf.last = leaf.runs.back().attrs.get();
  spine.SummarizeUp();
  return true;
}

// Appends a run to a run list, merging it with the last one when the attributes are SameAs.
void PushRun(std::vector<Run>& runs, Pos end, const AttrPtr& attrs) {
  if (!runs.empty() && runs.back().attrs->SameAs(*attrs)) {
    runs.back().end = end;
    return;
  }
  runs.push_back({end, attrs});
}

// Puts `middle` (runs ending at offsets of the leaf, in order) in place of the runs [i, j) of a
// leaf, merging SameAs runs where they meet as PushRun does; the runs after j move by `shift`.
// The other runs stay where they are, neither copied nor made again. Returns the first run
// changed: those before it keep their counts.
std::size_t SpliceRuns(std::vector<Run>& runs, std::size_t i, std::size_t j, const std::vector<Run>& middle, Pos shift) {
  for (std::size_t k = j; k < runs.size(); ++k) runs[k].end += shift;
  std::vector<Run> joined;
  joined.reserve(middle.size() + 2);
  const std::size_t lo = i > 0 ? i - 1 : i;
  const std::size_t hi = j < runs.size() ? j + 1 : j;
  if (i > 0) joined.push_back(std::move(runs[i - 1]));
  for (const Run& r : middle) PushRun(joined, r.end, r.attrs);
  if (j < runs.size()) PushRun(joined, runs[j].end, runs[j].attrs);
  const auto at = static_cast<std::ptrdiff_t>(lo);
  if (joined.size() < hi - lo) {
    runs.erase(runs.begin() + at + static_cast<std::ptrdiff_t>(joined.size()), runs.begin() + static_cast<std::ptrdiff_t>(hi));
  } else if (joined.size() > hi - lo) {
    // Grown to the size it needs, not doubled: a story holds thousands of leaves.
    const std::size_t grow = joined.size() - (hi - lo);
    if (runs.size() + grow > runs.capacity()) runs.reserve(runs.size() + grow);
    runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(hi), grow, Run{});
  }
  std::move(joined.begin(), joined.end(), runs.begin() + at);
  return lo;
}

// Inserts the leaf `piece` at p inside the leaf that holds p, in place, when this tree alone
// holds every node on the path and the leaf has room: O(kMaxLeaf + log n). False when it cannot.
// A p between two leaves goes to the end of the left one, or with `right` to the start of the
// right one; `at_end` tells that p was refused at the end of a part of the tree (another part
// starts there).
bool InsertInLeaf(NodePtr& root, Pos p, const Node& piece_node, bool right, bool* at_end = nullptr) {
  if (!root || root.use_count() != 1 || !piece_node.IsLeaf() || root.get() == &piece_node || !Path::Fits(*root)) return false;
  const Leaf& piece = piece_node.AsLeaf();
  Path path;
  Node* n = const_cast<Node*>(root.get());
  while (!n->IsLeaf()) {
    const bool left = right ? p < n->left->length : p <= n->left->length;
    const NodePtr& child = left ? n->left : n->right;
    if (child.use_count() != 1) {
      if (at_end != nullptr) *at_end = left && p == n->left->length;
      return false;
    }
    if (!left) p -= n->left->length;
    path.push_back(n);
    n = const_cast<Node*>(child.get());
  }
  if (n == &piece_node || n->IsView() || piece.IsView() || n->length + piece.length > Story::kMaxLeaf) {
    if (at_end != nullptr) *at_end = p == n->length;
    return false;
  }
  Leaf& leaf = n->AsLeaf();
  // The run holding p gives way to its part before p, the piece's runs and its part after.
  const auto holding = std::partition_point(leaf.runs.begin(), leaf.runs.end(), [&](const Run& r) { return r.end <= p; });
  const auto k = static_cast<std::size_t>(holding - leaf.runs.begin());
  std::vector<Run> middle;
  middle.reserve(piece.runs.size() + 2);
  if (k < leaf.runs.size()) {
    if ((k == 0 ? 0 : leaf.runs[k - 1].end) < p) middle.push_back({p, holding->attrs});
  }
  for (const Run& r : piece.runs) middle.push_back({p + r.end, r.attrs});
  if (k < leaf.runs.size()) middle.push_back({holding->end + piece.length, holding->attrs});
  const std::size_t changed = SpliceRuns(leaf.runs, k, std::min(k + 1, leaf.runs.size()), middle, piece.length);
  MakeRoom(leaf.text, piece.text.size());
  leaf.text.insert(static_cast<std::size_t>(p), piece.text);
  // The marks after p move along by the piece, the piece's own go in between: the same offsets
  // as a scan of the text finds, without the scan.
  const auto after = std::lower_bound(leaf.mark_at.begin(), leaf.mark_at.end(), p);
  for (auto it = after; it != leaf.mark_at.end(); ++it) *it = static_cast<std::uint16_t>(*it + piece.length);
  const auto at = leaf.mark_at.insert(after, piece.mark_at.begin(), piece.mark_at.end());
  for (auto it = at; it != at + static_cast<std::ptrdiff_t>(piece.mark_at.size()); ++it)
    *it = static_cast<std::uint16_t>(*it + p);
  RecomputeRuns(leaf, changed);
  path.SummarizeUp();
  return true;
}

// InsertInLeaf into the leaf before p, or when that one cannot take it (full, a view, shared),
// the one after. Text inserted before a story's final mark meets this at each note appended:
// the mark stands alone in its leaf after a copy that is a view.
bool InsertInPlace(NodePtr& root, Pos p, const Node& piece) {
  bool at_end = false;
  return InsertInLeaf(root, p, piece, false, &at_end) || (at_end && InsertInLeaf(root, p, piece, true));
}

// A leaf of both leaves' characters. Its lists are made at their size: a story holds thousands
// of leaves, and growing them by doubling would leave up to half of each unused.
NodePtr MergeLeaves(const Leaf& a, const Leaf& b) {
  std::vector<Run> runs;
  runs.reserve(a.runs.size() + b.runs.size());
  runs = a.runs;
  for (const Run& r : b.runs) PushRun(runs, r.end + a.length, r.attrs);
  std::vector<std::uint16_t> mark_at;
  mark_at.reserve(a.mark_at.size() + b.mark_at.size());
  mark_at = a.mark_at;
  for (std::uint16_t at : b.mark_at) mark_at.push_back(static_cast<std::uint16_t>(at + a.length));
  std::u16string text;
  text.reserve(static_cast<std::size_t>(a.length + b.length));
  text.append(a.Text()).append(b.Text());
  return MakeLeaf(std::move(text), std::move(runs), std::move(mark_at));
}

// Builds a node from two subtrees whose heights differ by at most 2.
NodePtr Balance(NodePtr l, NodePtr r) {
  if (l->height > r->height + 1) {
    if (Height(l->left) >= Height(l->right)) return MakeInner(l->left, MakeInner(l->right, std::move(r)));
    return MakeInner(MakeInner(l->left, l->right->left), MakeInner(l->right->right, std::move(r)));
  }
  if (r->height > l->height + 1) {
    if (Height(r->right) >= Height(r->left)) return MakeInner(MakeInner(std::move(l), r->left), r->right);
    return MakeInner(MakeInner(std::move(l), r->left->left), MakeInner(r->left->right, r->right));
  }
  return MakeInner(std::move(l), std::move(r));
}

NodePtr Join(const NodePtr& l, const NodePtr& r) {
  if (!l) return r;
  if (!r) return l;
  if (l->height > r->height + 1) return Balance(l->left, Join(l->right, r));
  if (r->height > l->height + 1) return Balance(Join(l, r->left), r->right);
  // Views stay apart: merging would copy the characters they share.
  if (l->IsLeaf() && r->IsLeaf() && !l->IsView() && !r->IsView() && l->length + r->length <= Story::kMaxLeaf)
    return MergeLeaves(l->AsLeaf(), r->AsLeaf());
  return MakeInner(l, r);
}

// A part at least this long, cut out of a leaf for a slice, shares the leaf's characters (a view)
// instead of copying them: copies of paragraphs out of a long story then hold no characters of
// their own. Edits cut copies, which join their neighbours again.
constexpr Pos kShareAtLeast = 256;

// The characters [from, to) of a leaf as a new leaf (null when empty): with `share`, a view of
// the leaf's characters when the part is long; else a copy of them.
NodePtr LeafPart(const NodePtr& leaf_ptr, Pos from, Pos to, bool share = false) {
  if (from >= to) return nullptr;
  const Leaf& leaf = leaf_ptr->AsLeaf();
  // The runs overlapping [from, to), counted first so that the list is made at its size.
  const auto first_run = std::partition_point(leaf.runs.begin(), leaf.runs.end(), [&](const Run& r) { return r.end <= from; });
  const auto past_run = std::partition_point(first_run, leaf.runs.end(), [&](const Run& r) { return r.end < to; });
  std::vector<Run> runs;
  runs.reserve(static_cast<std::size_t>(past_run - first_run) + 1);
  Pos run_start = 0;
  for (const Run& r : leaf.runs) {
    const Pos s = std::max(run_start, from), e = std::min<Pos>(r.end, to);
    if (s < e) runs.push_back({e - from, r.attrs});
    run_start = r.end;
  }
  // The part's marks are the leaf's between the two offsets: no need to scan its text again.
  auto first = std::lower_bound(leaf.mark_at.begin(), leaf.mark_at.end(), from);
  auto last = std::lower_bound(first, leaf.mark_at.end(), to);
  std::vector<std::uint16_t> mark_at;
  mark_at.reserve(static_cast<std::size_t>(last - first));
  for (auto it = first; it != last; ++it) mark_at.push_back(static_cast<std::uint16_t>(*it - from));
  if (share && to - from >= kShareAtLeast) {
    auto n = std::make_shared<Leaf>();
    n->view_of = leaf.IsView() ? leaf.view_of : std::static_pointer_cast<const Leaf>(leaf_ptr);
    n->view_at = static_cast<std::uint16_t>((leaf.IsView() ? leaf.view_at : 0) + from);
    n->length = to - from;
    n->runs = std::move(runs);
    n->mark_at = std::move(mark_at);
    RecomputeRuns(*n);
    return n;
  }
  return MakeLeaf(std::u16string(leaf.Text().substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from))),
                  std::move(runs), std::move(mark_at));
}

// Join(l, r), the same tree, where this tree alone holds l's right spine: those of its nodes
// that keep their place are changed in place instead of made again.
NodePtr JoinOwned(NodePtr l, const NodePtr& r) {
  if (!l) return r;
  if (!r) return l;
  if (l->height <= r->height + 1 || l.use_count() != 1) return Join(l, r);
  // Nodes are made non-const (make_shared<Node>) and only this tree refers to them.
  Node* n = const_cast<Node*>(l.get());
  NodePtr joined = JoinOwned(std::move(n->right), r);
  if (joined->height > n->left->height + 1) return Balance(n->left, std::move(joined));
  n->right = std::move(joined);
  Summarize(*n);
  return l;
}

// Takes the last leaf off a tree of two leaves or more whose right spine only it holds: the
// nodes on the way keep their place where the balance allows.
NodePtr TakeLast(NodePtr& tree) {
  Node* n = const_cast<Node*>(tree.get());
  if (n->right->IsLeaf()) {
    NodePtr last = std::move(n->right);
    NodePtr left = n->left;
    tree = std::move(left);
    return last;
  }
  NodePtr last = TakeLast(n->right);
  if (n->left->height > n->right->height + 1) tree = Balance(n->left, n->right);
  else Summarize(*n);
  return last;
}

// Inserts `piece` at p when p lies in the story's last leaf or at its end (text added before a
// final mark, or after it) and this tree alone holds its right spine: the characters from p on
// are taken off in place, and the piece with them joined on. O(log n) nodes changed, few made.
// False when it cannot.
bool InsertInLastLeaf(NodePtr& root, Pos p, const NodePtr& piece) {
  if (!root || root->IsLeaf() || root.use_count() != 1 || !Path::Fits(*root)) return false;
  Path spine;
  const NodePtr* last = &root;
  while (!(*last)->IsLeaf()) {
    if ((*last)->right.use_count() != 1) return false;
    spine.push_back(const_cast<Node*>(last->get()));
    last = &(*last)->right;
  }
  Leaf* n = &const_cast<Node*>(last->get())->AsLeaf();
  const Pos at = p - (root->length - n->length);
  if (at < 0 || at > n->length) return false;
  NodePtr tail;
  if (at == 0) {
    tail = TakeLast(root);
  } else if (at < n->length) {
    // The leaf keeps [0, at): its runs, marks and (unless it shows another leaf's) text cut there.
    tail = LeafPart(*last, at, n->length);
    const auto past = std::partition_point(n->runs.begin(), n->runs.end(), [&](const Run& r) { return r.end < at; });
    n->runs.erase(past + 1, n->runs.end());
    n->runs.back().end = static_cast<detail::LeafPos>(at);
    n->mark_at.erase(std::lower_bound(n->mark_at.begin(), n->mark_at.end(), at), n->mark_at.end());
    if (n->IsView()) {
      n->length = at;
    } else {
      // The room made for text that now goes on in the next leaf is given back: later text goes
      // there, and a summary leaves one such leaf behind at each copy.
      n->text.resize(static_cast<std::size_t>(at));
      n->text.shrink_to_fit();
    }
    RecomputeRuns(*n, static_cast<std::size_t>(past - n->runs.begin()));
    spine.SummarizeUp();
  }
  root = JoinOwned(std::move(root), tail ? Join(piece, tail) : piece);
  return true;
}

// Splits `n` at p (0 <= p <= length): characters [0, p) and [p, length).
std::pair<NodePtr, NodePtr> Split(const NodePtr& n, Pos p) {
  if (!n) return {nullptr, nullptr};
  if (p <= 0) return {nullptr, n};
  if (p >= n->length) return {n, nullptr};
  if (n->IsLeaf()) return {LeafPart(n, 0, p), LeafPart(n, p, n->length)};
  const Pos ll = n->left->length;
  if (p == ll) return {n->left, n->right};
  if (p < ll) {
    auto [a, b] = Split(n->left, p);
    return {a, Join(b, n->right)};
  }
  auto [a, b] = Split(n->right, p - ll);
  return {Join(n->left, a), b};
}

// Split(n, p).first and Split(n, p).second, the same trees, without building the other half;
// `share` as LeafPart (slices share, edits copy).
NodePtr Prefix(const NodePtr& n, Pos p, bool share = false) {
  if (!n || p <= 0) return nullptr;
  if (p >= n->length) return n;
  if (n->IsLeaf()) return LeafPart(n, 0, p, share);
  const Pos ll = n->left->length;
  if (p <= ll) return Prefix(n->left, p, share);
  return Join(n->left, Prefix(n->right, p - ll, share));
}
NodePtr Suffix(const NodePtr& n, Pos p, bool share = false) {
  if (!n || p >= n->length) return nullptr;
  if (p <= 0) return n;
  if (n->IsLeaf()) return LeafPart(n, p, n->length, share);
  const Pos ll = n->left->length;
  if (p >= ll) return Suffix(n->right, p - ll, share);
  return Join(Suffix(n->left, p, share), n->right);
}

// The characters [start, end) of `n` as shared parts (as a slice has them): the nodes made are
// those of the part's own two edges, not of a prefix of the whole tree cut again.
NodePtr Part(const NodePtr& n, Pos start, Pos end) {
  if (!n || start >= end || start >= n->length || end <= 0) return nullptr;
  if (start <= 0 && end >= n->length) return n;
  if (n->IsLeaf()) return LeafPart(n, std::max(start, 0), std::min(end, n->length), true);
  const Pos ll = n->left->length;
  if (end <= ll) return Part(n->left, start, end);
  if (start >= ll) return Part(n->right, start - ll, end - ll);
  return Join(Suffix(n->left, start, true), Prefix(n->right, end - ll, true));
}

// A balanced tree over `leaves`, in order.
NodePtr BuildBalanced(std::vector<NodePtr>& leaves, std::size_t from, std::size_t to) {
  if (from >= to) return nullptr;
  if (to - from == 1) return leaves[from];
  const std::size_t mid = from + (to - from) / 2;
  NodePtr l = BuildBalanced(leaves, from, mid);
  NodePtr r = BuildBalanced(leaves, mid, to);
  return MakeInner(std::move(l), std::move(r));
}

NodePtr FromText(std::u16string_view text, const AttrPtr& attrs) {
  if (text.empty()) return nullptr;
  assert(attrs && attrs->props && "a story's characters carry attributes with props");
  std::vector<NodePtr> leaves;
  for (std::size_t at = 0; at < text.size(); at += Story::kMaxLeaf) {
    const std::size_t n = std::min<std::size_t>(Story::kMaxLeaf, text.size() - at);
    leaves.push_back(MakeLeaf(std::u16string(text.substr(at, n)), {{static_cast<Pos>(n), attrs}}));
  }
  return BuildBalanced(leaves, 0, leaves.size());
}

// --- Invariant checks ----------------------------------------------------------------------

void Check(const Node* n, std::ostringstream& fault, Pos at) {
  if (n == nullptr || !fault.str().empty()) return;
  if (n->IsLeaf()) {
    const Leaf& l = n->AsLeaf();
    if (l.right) fault << "leaf at " << at << " has a right child";
    if (l.length != static_cast<Pos>(l.Text().size())) fault << "leaf at " << at << ": length cache";
    if (l.IsView() && (l.view_of->IsView() || !l.text.empty() ||
                        l.view_at + l.length > static_cast<Pos>(l.view_of->text.size())))
      fault << "leaf at " << at << ": view outside its leaf";
    if (l.length == 0 || l.length > Story::kMaxLeaf) fault << "leaf at " << at << ": size " << l.length;
    if (l.height != 1) fault << "leaf at " << at << ": height " << l.height;
    Pos prev_end = 0;
    for (std::size_t i = 0; i < l.runs.size(); ++i) {
      const Run& r = l.runs[i];
      if (r.end <= prev_end) fault << "leaf at " << at << ": empty or unordered run";
      if (!r.attrs || !r.attrs->props) fault << "leaf at " << at << ": run without attributes";
      if (i > 0 && r.attrs && l.runs[i - 1].attrs && r.attrs->SameAs(*l.runs[i - 1].attrs))
        fault << "leaf at " << at << ": adjacent runs with the same attributes";
      prev_end = r.end;
    }
    if (l.runs.empty() || l.runs.back().end != l.length) fault << "leaf at " << at << ": runs do not cover it";
    if (!fault.str().empty()) return;
    NodePtr fresh = MakeLeaf(std::u16string(l.Text()), l.runs);
    if (fresh->marks != l.marks || fresh->AsLeaf().mark_at != l.mark_at || fresh->rev_starts != l.rev_starts || fresh->seg_starts != l.seg_starts ||
        fresh->first != l.first || fresh->last != l.last)
      fault << "leaf at " << at << ": summary cache";
    for (std::size_t i = 0; i < l.runs.size(); ++i)
      if (fresh->AsLeaf().runs[i].rev_cum != l.runs[i].rev_cum || fresh->AsLeaf().runs[i].seg_cum != l.runs[i].seg_cum)
        fault << "leaf at " << at << ": run counts";
    return;
  }
  if (!n->right) {
    fault << "inner node at " << at << " without a right child";
    return;
  }
  Check(n->left.get(), fault, at);
  Check(n->right.get(), fault, at + n->left->length);
  if (!fault.str().empty()) return;
  if (std::abs(n->left->height - n->right->height) > 1) fault << "node at " << at << " is out of balance";
  NodePtr fresh = MakeInner(n->left, n->right);
  if (fresh->length != n->length || fresh->marks != n->marks || fresh->rev_starts != n->rev_starts ||
      fresh->seg_starts != n->seg_starts || fresh->height != n->height || fresh->first != n->first ||
      fresh->last != n->last)
    fault << "node at " << at << ": summary cache";
}

// MapAttrs' function applied once to each attributes object met. A few objects are kept in
// place (reformatting a note meets one or two), more in a hash table.
class AttrsMemo {
 public:
  explicit AttrsMemo(const std::function<AttrPtr(const AttrPtr&)>& fn) : fn_(fn) {}
  const AttrPtr& operator()(const AttrPtr& old) {
    for (std::size_t i = 0; i < few_size_; ++i)
      if (few_[i].first == old.get()) return few_[i].second;
    if (auto it = many_.find(old.get()); it != many_.end()) return it->second;
    AttrPtr mapped = fn_(old);
    assert(mapped && mapped->props && "MapAttrs must give every character attributes with props");
    if (few_size_ < few_.size()) {
      few_[few_size_] = {old.get(), std::move(mapped)};
      return few_[few_size_++].second;
    }
    return many_.emplace(old.get(), std::move(mapped)).first->second;
  }

 private:
  const std::function<AttrPtr(const AttrPtr&)>& fn_;
  std::array<std::pair<const Attributes*, AttrPtr>, 4> few_;
  std::size_t few_size_ = 0;
  std::unordered_map<const Attributes*, AttrPtr> many_;
};

NodePtr MapNode(const NodePtr& n, AttrsMemo& mapped) {
  if (!n) return nullptr;
  if (!n->IsLeaf()) return MakeInner(MapNode(n->left, mapped), MapNode(n->right, mapped));
  const Leaf& leaf = n->AsLeaf();
  std::vector<Run> runs;
  for (const Run& r : leaf.runs) PushRun(runs, r.end, mapped(r.attrs));
  if (leaf.IsView()) {  // the same characters, still shared
    auto m = std::make_shared<Leaf>(leaf);
    m->runs = std::move(runs);
    RecomputeRuns(*m);
    return m;
  }
  return MakeLeaf(leaf.text, std::move(runs), leaf.mark_at);
}

// Gives [start, end) new attributes in place, when the range lies in one leaf and this tree
// alone holds every node on the path to it: O(kMaxLeaf + log n), no nodes made. False when it
// cannot.
bool MapInPlace(NodePtr& root, Pos start, Pos end, AttrsMemo& mapped) {
  if (!root || root.use_count() != 1 || !Path::Fits(*root)) return false;
  Path path;
  // Nodes are made non-const (make_shared<Node>) and only this tree refers to them.
  Node* n = const_cast<Node*>(root.get());
  Pos off = 0;
  while (!n->IsLeaf()) {
    path.push_back(n);
    const bool left = start - off < n->left->length;
    const NodePtr& child = left ? n->left : n->right;
    if (!left) off += n->left->length;
    if (child.use_count() != 1) return false;
    n = const_cast<Node*>(child.get());
  }
  const Pos a = start - off, b = end - off;
  if (b > n->length) return false;
  Leaf& leaf = n->AsLeaf();
  // Only the runs overlapping [a, b) change: split at a and b, the middle mapped.
  const auto first = std::partition_point(leaf.runs.begin(), leaf.runs.end(), [&](const Run& r) { return r.end <= a; });
  if ((first == leaf.runs.begin() ? 0 : std::prev(first)->end) == a && first->end == b) {
    // One whole run (a note reformatted): its attributes change where it stands, and it joins
    // a neighbour that has the same.
    const AttrPtr& to = mapped(first->attrs);
    if (to == first->attrs) return true;
    first->attrs = to;
    auto k = static_cast<std::size_t>(first - leaf.runs.begin());
    auto& runs = leaf.runs;
    if (k + 1 < runs.size() && runs[k + 1].attrs->SameAs(*runs[k].attrs)) {
      runs[k].end = runs[k + 1].end;
      runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(k) + 1);
    }
    if (k > 0 && runs[k - 1].attrs->SameAs(*runs[k].attrs)) {
      runs[k - 1].end = runs[k].end;
      runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(k));
      --k;
    }
    RecomputeRuns(leaf, k);
    path.SummarizeUp();
    return true;
  }
  const auto past = std::partition_point(first, leaf.runs.end(), [&](const Run& r) { return r.end < b; }) + 1;
  std::vector<Run> middle;
  middle.reserve(static_cast<std::size_t>(past - first) + 2);
  for (auto r = first; r != past; ++r) {
    const Pos run_start = r == leaf.runs.begin() ? 0 : std::prev(r)->end;
    if (run_start < a) middle.push_back({a, r->attrs});
    middle.push_back({std::min<Pos>(r->end, b), mapped(r->attrs)});
    if (r->end > b) middle.push_back({r->end, r->attrs});
  }
  const std::size_t changed = SpliceRuns(leaf.runs, static_cast<std::size_t>(first - leaf.runs.begin()),
                                         static_cast<std::size_t>(past - leaf.runs.begin()), middle, 0);
  RecomputeRuns(leaf, changed);  // the text, and so its marks, are unchanged
  path.SummarizeUp();
  return true;
}

}  // namespace

Story::Story() = default;

Story::Story(std::u16string_view text, AttrPtr attrs) : root_(FromText(text, attrs)) {}

Story Story::Slice(Pos start, Pos end) const {
  start = std::clamp(start, 0, Length());
  end = std::clamp(end, start, Length());
  Story out;
  out.root_ = Part(root_, start, end);
  return out;
}

void Story::Insert(Pos p, const Story& piece) {
  if (!piece.root_) return;
  p = std::clamp(p, 0, Length());
  if (p == Length() ? AppendInPlace(root_, *piece.root_) : InsertInPlace(root_, p, *piece.root_)) return;
  if (InsertInLastLeaf(root_, p, piece.root_)) return;
  auto [a, b] = Split(root_, p);
  root_ = Join(Join(a, piece.root_), b);
}

void Story::Erase(Pos start, Pos end) {
  start = std::clamp(start, 0, Length());
  end = std::clamp(end, start, Length());
  if (start == end) return;
  auto [head, tail] = Split(root_, end);
  root_ = Join(Prefix(head, start), tail);
}

void Story::Append(std::u16string_view text, AttrPtr attrs) { Insert(Length(), Story(text, std::move(attrs))); }

namespace {

// The builder's open leaf, complete: its summaries made, its text and lists at their size (a
// story holds thousands of leaves, and a list grown by doubling keeps up to half of itself unused).
void CloseLeaf(std::shared_ptr<Leaf>& leaf, std::vector<NodePtr>& leaves) {
  if (leaf->text.capacity() - leaf->text.size() >= kRoomStep) leaf->text.shrink_to_fit();
  leaf->runs.shrink_to_fit();
  leaf->mark_at.shrink_to_fit();
  RecomputeRuns(*leaf);
  leaves.push_back(std::move(leaf));
}

}  // namespace

Story::Builder::Builder() = default;
Story::Builder::~Builder() = default;
Story::Builder::Builder(Builder&&) noexcept = default;
Story::Builder& Story::Builder::operator=(Builder&&) noexcept = default;

void Story::Builder::Append(std::u16string_view text, const AttrPtr& attrs) {
  if (text.empty()) return;
  assert(attrs && attrs->props && "a story's characters carry attributes with props");
  const auto n = static_cast<Pos>(text.size());
  // The piece goes into the last leaf when it fits there, as appending in place does; else it
  // starts leaves of its own, of which the last stays open.
  if (last_ && static_cast<Pos>(last_->text.size()) + n <= kMaxLeaf) {
    const auto base = static_cast<Pos>(last_->text.size());
    last_->text.append(text);
    for (Pos i = 0; i < n; ++i)
      if (IsParagraphEnd(text[static_cast<std::size_t>(i)])) last_->mark_at.push_back(static_cast<std::uint16_t>(base + i));
    PushRun(last_->runs, base + n, attrs);
    return;
  }
  if (last_) CloseLeaf(last_, leaves_);
  for (Pos at = 0; at < n; at += kMaxLeaf) {
    const Pos len = std::min(kMaxLeaf, n - at);
    auto leaf = std::make_shared<Leaf>();
    const std::u16string_view part = text.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(len));
    leaf->runs = {{len, attrs}};
    if (at + len < n) {
      leaf->text = std::u16string(part);
      RecomputeLeaf(*leaf);
      leaves_.push_back(std::move(leaf));
    } else {
      // The open leaf: made at its full size once, so that what follows fills it without copies.
      leaf->text.reserve(kMaxLeaf);
      leaf->text.append(part);
      RecomputeLeaf(*leaf);
      last_ = std::move(leaf);
    }
  }
}

Story Story::Builder::Finish() {
  if (last_) CloseLeaf(last_, leaves_);
  Story out;
  out.root_ = BuildBalanced(leaves_, 0, leaves_.size());
  leaves_.clear();
  return out;
}

void Story::MapAttrs(Pos start, Pos end, const std::function<AttrPtr(const AttrPtr&)>& fn) {
  start = std::clamp(start, 0, Length());
  end = std::clamp(end, start, Length());
  if (start == end) return;
  AttrsMemo memo(fn);
  if (MapInPlace(root_, start, end, memo)) return;
  auto [head, tail] = Split(root_, end);
  auto [before, middle] = Split(head, start);
  NodePtr mapped = MapNode(middle, memo);
  root_ = Join(Join(before, mapped), tail);
}

std::string Story::CheckInvariants() const {
  std::ostringstream fault;
  Check(root_.get(), fault, 0);
  return fault.str();
}

const void* Story::RootIdentity() const { return root_.get(); }

}  // namespace engine::model
