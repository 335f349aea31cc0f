// The story's boundaries: paragraph ends and revision starts counted and found through the
// counts every node keeps, and the bounds of the paragraph or revision around a position.

#include <algorithm>
#include <cassert>
#include <functional>
#include <iterator>
#include <vector>

#include "engine/model/story.h"
#include "engine/model/story_tree.h"

namespace engine::model {

namespace {

using detail::Leaf;
using detail::LeafAt;
using detail::Node;
using detail::Run;
using detail::RunAt;
using detail::SameClass;
using detail::SameRevisionRun;

// --- Counting by boundary kind -------------------------------------------------------------

enum class Boundary { Revision, Segment };

bool IsStart(Boundary kind, const Attributes* prev, const Attributes* cur) {
  if (kind == Boundary::Segment) return prev == nullptr || !SameClass(prev, cur);
  return cur->Listed() != nullptr && (prev == nullptr || !SameRevisionRun(prev, cur));
}
Pos Starts(Boundary kind, const Node& n) { return kind == Boundary::Segment ? n.seg_starts : n.rev_starts; }
// The first character of `n` counts as a start on its own but not after `prev`.
bool FirstStartLost(Boundary kind, const Node& n, const Attributes* prev) {
  return prev != nullptr && IsStart(kind, nullptr, n.first) && !IsStart(kind, prev, n.first);
}
// The starts of `n` when the character before it carries `prev` (null: n begins the story).
Pos StartsAfter(Boundary kind, const Node& n, const Attributes* prev) {
  return Starts(kind, n) - (FirstStartLost(kind, n, prev) ? 1 : 0);
}

// Starts in [0, p) of the story under n.
Pos StartsBefore(Boundary kind, const Node* n, Pos p) {
  Pos count = 0;
  const Attributes* prev = nullptr;
  while (n != nullptr && p > 0) {
    if (p >= n->length) return count + StartsAfter(kind, *n, prev);
    if (!n->IsLeaf()) {
      if (p <= n->left->length) {
        n = n->left.get();
        continue;
      }
      count += StartsAfter(kind, *n->left, prev);
      prev = n->left->last;
      p -= n->left->length;
      n = n->right.get();
      continue;
    }
    // Runs starting before p: up to the one holding p - 1.
    const auto it = std::upper_bound(n->AsLeaf().runs.begin(), n->AsLeaf().runs.end(), p - 1,
                                     [](Pos v, const Run& r) { return v < r.end; });
    const Pos cum = kind == Boundary::Segment ? it->seg_cum : it->rev_cum;
    return count + cum - (FirstStartLost(kind, *n, prev) ? 1 : 0);
  }
  return count;
}

// Position of the k-th (0-based) start, or -1.
Pos NthStart(Boundary kind, const Node* n, Pos k) {
  Pos base = 0;
  const Attributes* prev = nullptr;
  if (n == nullptr || k < 0 || k >= StartsAfter(kind, *n, nullptr)) return -1;
  while (!n->IsLeaf()) {
    const Pos left = StartsAfter(kind, *n->left, prev);
    if (k < left) {
      n = n->left.get();
      continue;
    }
    k -= left;
    base += n->left->length;
    prev = n->left->last;
    n = n->right.get();
  }
  if (FirstStartLost(kind, *n, prev)) ++k;
  const auto it = std::upper_bound(n->AsLeaf().runs.begin(), n->AsLeaf().runs.end(), k, [&](Pos v, const Run& r) {
    return v < (kind == Boundary::Segment ? r.seg_cum : r.rev_cum);
  });
  if (it == n->AsLeaf().runs.end()) return -1;
  return base + (it == n->AsLeaf().runs.begin() ? 0 : std::prev(it)->end);
}

// Position of the n-th (0-based) paragraph-ending character, or -1.
Pos NthMark(const Node* n, Pos k) {
  if (n == nullptr || k < 0 || k >= n->marks) return -1;
  Pos base = 0;
  while (!n->IsLeaf()) {
    if (k < n->left->marks) {
      n = n->left.get();
    } else {
      k -= n->left->marks;
      base += n->left->length;
      n = n->right.get();
    }
  }
  return base + n->AsLeaf().mark_at[static_cast<std::size_t>(k)];
}

}  // namespace

Pos Story::ParagraphEndsBefore(Pos p) const {
  p = std::clamp(p, 0, Length());
  Pos count = 0;
  const Node* n = root_.get();
  while (n != nullptr && p > 0) {
    if (p >= n->length) return count + n->marks;
    if (n->IsLeaf())
      return count + static_cast<Pos>(std::lower_bound(n->AsLeaf().mark_at.begin(), n->AsLeaf().mark_at.end(), p) - n->AsLeaf().mark_at.begin());
    if (p <= n->left->length) {
      n = n->left.get();
    } else {
      count += n->left->marks;
      p -= n->left->length;
      n = n->right.get();
    }
  }
  return count;
}

Pos Story::NthParagraphEnd(Pos n) const {
  const Pos at = NthMark(root_.get(), n);
  return at < 0 ? Length() : at;
}

Span Story::ParagraphAt(Pos p) const {
  p = std::clamp(p, 0, Length());
  // Within the leaf holding p, the marks either side of it tell the bounds that lie there; the
  // others are found by counting marks.
  Pos start = -1, end = -1;
  if (p < Length()) {
    Pos base = 0;
    const Node* n = root_.get();
    while (!n->IsLeaf()) {
      if (p - base < n->left->length) {
        n = n->left.get();
      } else {
        base += n->left->length;
        n = n->right.get();
      }
    }
    const auto at = std::lower_bound(n->AsLeaf().mark_at.begin(), n->AsLeaf().mark_at.end(), p - base);
    if (at != n->AsLeaf().mark_at.begin()) start = base + *std::prev(at) + 1;
    if (at != n->AsLeaf().mark_at.end()) end = base + *at + 1;
    if (start >= 0 && end >= 0) return {start, end};
  }
  const Pos k = ParagraphEndsBefore(p);
  if (start < 0) start = k == 0 ? 0 : NthParagraphEnd(k - 1) + 1;
  if (end < 0) {
    const Pos mark = NthParagraphEnd(k);
    end = mark >= Length() ? Length() : mark + 1;
  }
  return {start, end};
}

const AttrPtr& Story::ParagraphMarkAttrs(Pos p) const {
  assert(p >= 0 && p < Length());
  Pos off = p;
  const Leaf& leaf = LeafAt(root_.get(), off);
  const auto at = std::lower_bound(leaf.mark_at.begin(), leaf.mark_at.end(), off);
  if (at != leaf.mark_at.end()) return RunAt(leaf, *at);
  return AttrsAt(std::min(NthParagraphEnd(ParagraphEndsBefore(p)), Length() - 1));
}

Pos Story::RevisionStartsBefore(Pos p) const {
  return StartsBefore(Boundary::Revision, root_.get(), std::clamp(p, 0, Length()));
}

Pos Story::NthRevisionStart(Pos n) const {
  const Pos at = NthStart(Boundary::Revision, root_.get(), n);
  return at < 0 ? Length() : at;
}

Span Story::RevisionAt(Pos p) const {
  if (p < 0 || p >= Length()) return {p, p};
  // The leaf holding p, with the attributes of the characters either side of it.
  const Node* n = root_.get();
  const Attributes* before = nullptr;
  const Attributes* after = nullptr;
  Pos base = 0;
  while (!n->IsLeaf()) {
    if (p - base < n->left->length) {
      after = n->right->first;
      n = n->left.get();
    } else {
      before = n->left->last;
      base += n->left->length;
      n = n->right.get();
    }
  }
  const auto runs_begin = n->AsLeaf().runs.begin(), runs_end = n->AsLeaf().runs.end();
  const auto at = std::upper_bound(runs_begin, runs_end, p - base, [](Pos v, const Run& r) { return v < r.end; });
  if (at->attrs->Listed() == nullptr) return {p, p};
  // Most revisions begin and end inside one leaf: then its runs tell both bounds. One that runs
  // on into a neighbouring leaf is found through the segment counts.
  auto first = at, last = at;
  while (first != runs_begin && SameClass(std::prev(first)->attrs.get(), first->attrs.get())) --first;
  while (std::next(last) != runs_end && SameClass(last->attrs.get(), std::next(last)->attrs.get())) ++last;
  const bool open_before = first == runs_begin && before != nullptr && SameClass(before, first->attrs.get());
  const bool open_after = std::next(last) == runs_end && after != nullptr && SameClass(last->attrs.get(), after);
  Span out{base + (first == runs_begin ? 0 : std::prev(first)->end), base + last->end};
  if (open_before || open_after) {
    const Pos k = StartsBefore(Boundary::Segment, root_.get(), p + 1) - 1;
    if (open_before) out.start = NthStart(Boundary::Segment, root_.get(), k);
    if (open_after) {
      const Pos next = NthStart(Boundary::Segment, root_.get(), k + 1);
      out.end = next < 0 ? Length() : next;
    }
  }
  return out;
}

std::vector<Span> Story::RevisionsOverlapping(Pos start, Pos end) const {
  std::vector<Span> out;
  start = std::clamp(start, 0, Length());
  end = std::clamp(end, start, Length());
  if (start == end) {
    if (start > 0) {
      const Span s = RevisionAt(start - 1);
      if (s.start < start && s.end > start) out.push_back(s);
    }
    return out;
  }
  const Span first = RevisionAt(start);
  if (first.end > first.start && first.start < start) out.push_back(first);
  for (Pos k = RevisionStartsBefore(start);; ++k) {
    const Pos at = NthStart(Boundary::Revision, root_.get(), k);
    if (at < 0 || at >= end) break;
    out.push_back(RevisionAt(at));
  }
  return out;
}

void Story::ForEachRevision(Pos start, Pos end, const std::function<void(Span, const Attributes&)>& fn) const {
  start = std::clamp(start, 0, Length());
  end = std::clamp(end, start, Length());
  if (start == end) return;
  // The revision holding `start` may have begun before it.
  Pos from = start;
  const Span first = RevisionAt(start);
  if (first.end > first.start) {
    fn(first, *AttrsAt(first.start));
    from = first.end;
  }
  if (from >= end) return;
  // The character at `from` does not continue the revision before it (there is none, or it ends
  // there): the runs from there on start and end revisions as the boundary counts have them.
  const Attributes* prev = nullptr;
  Pos open_start = -1;
  const Attributes* open_attrs = nullptr;
  ForEachRun(from, end, [&](Pos at, std::u16string_view, const Attributes& a) {
    if (open_start >= 0 && !SameClass(prev, &a)) {
      fn({open_start, at}, *open_attrs);
      open_start = -1;
    }
    if (open_start < 0 && a.Listed() != nullptr && (prev == nullptr || !SameRevisionRun(prev, &a))) {
      open_start = at;
      open_attrs = &a;
    }
    prev = &a;
  });
  // The last may run on past `end`.
  if (open_start >= 0) fn({open_start, RevisionAt(open_start).end}, *open_attrs);
}

}  // namespace engine::model
