#pragma once
// A story: one character stream (UTF-16 code units, as Word counts positions) with the
// Attributes of every character, held in a persistent balanced tree of immutable leaves.
//
// Storage invariants (the implementation keeps them; every cost below rests on them):
//  1. Nodes are immutable once built and may be shared by any number of stories, entries and
//     documents. Copying a Story copies one pointer: O(1).
//  2. An edit never changes a shared node: it builds new nodes along the path it touches
//     (path copying), O(log n) nodes, plus the characters of the leaves it splits or the piece
//     it adds. A node that only this story holds (use count 1) may be changed in place, which
//     makes appending a piece to an unshared story cost O(piece) amortised.
//  3. Each leaf holds at most kMaxLeaf code units and its attributes run-length encoded;
//     adjacent runs in a leaf never have SameAs attributes.
//  4. Every node caches, for its subtree: length; the number of paragraph-ending characters
//     (kParagraphMark and kCellOrRowMark); and the revision summary (the listed revision of its
//     first and last character and the number of revision starts inside it), so that counting
//     paragraphs before a position, finding the n-th paragraph end, and finding the next
//     revision start are O(log n). Leaves also keep the offsets of their paragraph-ending
//     characters and running counts of revision starts per run, so that the part of a query
//     inside one leaf is a binary search too.
//  5. The tree is height-balanced: height O(log n) for n leaves.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/model/attributes.h"

namespace engine::model {

using Pos = std::int32_t;

struct Span {
  Pos start = 0, end = 0;  // [start, end)
  friend bool operator==(const Span&, const Span&) = default;
};

namespace detail {
struct Node;
struct Leaf;
}

class Story {
 public:
  static constexpr Pos kMaxLeaf = 1024;

  Story();  // empty
  // A story of `text`, every character carrying `attrs`.
  Story(std::u16string_view text, AttrPtr attrs);

  Pos Length() const;
  bool Empty() const { return Length() == 0; }
  char16_t CharAt(Pos p) const;                 // 0 <= p < Length()
  std::u16string Text(Pos start, Pos end) const;  // clamped to the story
  const AttrPtr& AttrsAt(Pos p) const;          // 0 <= p < Length()

  // Calls `fn(start, text, attrs)` for each run (maximal stretch of one Attributes object within
  // a leaf) overlapping [start, end), clipped to it, in order. Runs split by leaf boundaries are
  // reported separately; callers that care merge by SameAs.
  void ForEachRun(Pos start, Pos end,
                  const std::function<void(Pos, std::u16string_view, const Attributes&)>& fn) const;
  // ForEachRun for stretches asked for in order, as a writer goes through a story paragraph by
  // paragraph: the next leaf is found from the last one, not from the root. A stretch before
  // the last is found from the root again. The story must outlive the cursor, unchanged.
  class RunCursor {
   public:
    explicit RunCursor(const Story& story);
    void ForEachRun(Pos start, Pos end, const std::function<void(Pos, std::u16string_view, const Attributes&)>& fn);

   private:
    struct Step {
      const detail::Node* node;
      Pos base;
    };
    const detail::Node* LeafAt(Pos p);  // 0 <= p < the story's length; path_ ends at it
    const detail::Node* root_;
    std::vector<Step> path_;  // from the root down to the leaf visited last
  };

  // Calls `fn(pos, attrs)` for each paragraph-ending character, in order, from the offsets the
  // leaves keep: the text itself is not read.
  void ForEachParagraphEnd(const std::function<void(Pos, const Attributes&)>& fn) const;

  // Sharing copies of a part: O(log n).
  Story Slice(Pos start, Pos end) const;
  // Edits. Positions are clamped to [0, Length()].
  void Insert(Pos p, const Story& piece);
  void Erase(Pos start, Pos end);
  void Append(const Story& piece) { Insert(Length(), piece); }
  void Append(std::u16string_view text, AttrPtr attrs);
  // Gives [start, end) new attributes computed from the old: fn(old) -> new. Leaves outside are shared.
  void MapAttrs(Pos start, Pos end, const std::function<AttrPtr(const AttrPtr&)>& fn);

  // Paragraphs: a paragraph is the characters up to and including a paragraph-ending character.
  Pos ParagraphEndsBefore(Pos p) const;  // paragraph-ending characters in [0, p)
  Pos ParagraphEndCount() const { return ParagraphEndsBefore(Length()); }
  Pos NthParagraphEnd(Pos n) const;      // position of the n-th (0-based) one; Length() if none
  Span ParagraphAt(Pos p) const;         // the paragraph holding p (its mark included)
  // The attributes of the mark ending the paragraph that holds p, or of the story's last
  // character when no mark follows p. 0 <= p < Length().
  const AttrPtr& ParagraphMarkAttrs(Pos p) const;

  // Revisions: a revision is a maximal run of characters with SameListedRevision.
  Pos RevisionStartsBefore(Pos p) const;  // revision starts in [0, p)
  Pos NthRevisionStart(Pos n) const;      // position of the n-th (0-based) start; Length() if none
  Span RevisionAt(Pos p) const;           // the revision holding p; {p, p} when p carries none
  // The revisions overlapping [start, end) in order; for start == end, the one strictly
  // containing start, if any.
  std::vector<Span> RevisionsOverlapping(Pos start, Pos end) const;
  // Calls `fn(span, attrs)` for each revision overlapping [start, end) (start < end), in order:
  // the same spans as RevisionsOverlapping, with the attributes of each one's first character.
  // One pass over the runs, not a search from the root for each revision.
  void ForEachRevision(Pos start, Pos end, const std::function<void(Span, const Attributes&)>& fn) const;

  // Makes a story of pieces appended one after another, as Append would (the same leaves), but
  // in one pass: each leaf filled once, the tree built over them at the end.
  class Builder {
   public:
    Builder();
    ~Builder();
    Builder(Builder&&) noexcept;
    Builder& operator=(Builder&&) noexcept;
    void Append(std::u16string_view text, const AttrPtr& attrs);
    // The story built; the builder is empty again.
    Story Finish();

   private:
    std::vector<std::shared_ptr<const detail::Node>> leaves_;
    std::shared_ptr<detail::Leaf> last_;  // the leaf still filling
  };

  // Checks the storage invariants (tests and debug builds); returns an empty string or the fault.
  std::string CheckInvariants() const;
  // Identity of the root, for tests that check sharing.
  const void* RootIdentity() const;

 private:
  std::shared_ptr<const detail::Node> root_;
};

}  // namespace engine::model
