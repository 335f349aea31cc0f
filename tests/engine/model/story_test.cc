#include "engine/model/story.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace engine::model {
namespace {

AttrPtr MakeAttrs(bool bold, const char* ins_author, const char* del_author, bool change = false) {
  auto a = std::make_shared<Attributes>();
  auto props = std::make_shared<CharProps>();
  if (bold) props->bold = true;
  a->props = props;
  if (ins_author) a->insertion = std::make_shared<RevisionMark>(RevisionMark{RevisionKind::Insertion, ins_author, {}});
  if (del_author) a->deletion = std::make_shared<RevisionMark>(RevisionMark{RevisionKind::Deletion, del_author, {}});
  if (change) {
    auto pc = std::make_shared<PropertyChange>();
    pc->mark = RevisionMark{RevisionKind::Property, "Carol", DateTime{2001, 12, 21, 14, 5, 9}};
    a->change = pc;
  }
  return a;
}

// A plain reference story: the characters and each one's attributes.
struct Reference {
  std::u16string text;
  std::vector<AttrPtr> attrs;

  bool IsRevStart(Pos i) const {
    if (attrs[i]->Listed() == nullptr) return false;
    return i == 0 || !SameListedRevision(*attrs[i - 1], *attrs[i]);
  }
  std::vector<Pos> RevStarts() const {
    std::vector<Pos> out;
    for (Pos i = 0; i < static_cast<Pos>(text.size()); ++i)
      if (IsRevStart(i)) out.push_back(i);
    return out;
  }
  Span RevAt(Pos p) const {
    if (p < 0 || p >= static_cast<Pos>(text.size()) || attrs[p]->Listed() == nullptr) return {p, p};
    Pos s = p, e = p + 1;
    while (s > 0 && SameListedRevision(*attrs[s - 1], *attrs[p])) --s;
    while (e < static_cast<Pos>(text.size()) && SameListedRevision(*attrs[e], *attrs[p])) ++e;
    return {s, e};
  }
  std::vector<Span> Overlapping(Pos start, Pos end) const {
    std::vector<Span> out;
    if (start == end) {
      if (start > 0) {
        Span s = RevAt(start - 1);
        if (s.start < start && s.end > start) out.push_back(s);
      }
      return out;
    }
    for (Pos i = start; i < end;) {
      Span s = RevAt(i);
      if (s.end > s.start) {
        out.push_back(s);
        i = s.end;
      } else {
        ++i;
      }
    }
    return out;
  }
};

// Compares everything when `full`, else the summaries and a sample of queries.
void ExpectSame(const Story& story, const Reference& ref, std::mt19937& rng, bool full) {
  const Pos n = static_cast<Pos>(ref.text.size());
  ASSERT_EQ(story.Length(), n);
  ASSERT_EQ(story.CheckInvariants(), "");
  ASSERT_EQ(story.Text(0, n), ref.text);
  if (full) {
    for (Pos i = 0; i < n; ++i) ASSERT_EQ(story.AttrsAt(i), ref.attrs[i]) << "at " << i;
  }
  // Runs reported by ForEachRun cover the story in order with the right attributes.
  Pos next = full ? 0 : n;
  if (full) story.ForEachRun(0, n, [&](Pos at, std::u16string_view text, const Attributes& a) {
    ASSERT_EQ(at, next);
    for (std::size_t k = 0; k < text.size(); ++k) ASSERT_EQ(&a, ref.attrs[at + k].get());
    next = at + static_cast<Pos>(text.size());
  });
  ASSERT_EQ(next, n);

  std::vector<Pos> marks;
  for (Pos i = 0; i < n; ++i)
    if (ref.text[i] == kParagraphMark || ref.text[i] == kCellOrRowMark) marks.push_back(i);
  const std::vector<Pos> starts = ref.RevStarts();
  ASSERT_EQ(story.ParagraphEndCount(), static_cast<Pos>(marks.size()));
  for (std::size_t k = 0; full && k < marks.size(); ++k) ASSERT_EQ(story.NthParagraphEnd(static_cast<Pos>(k)), marks[k]);
  for (std::size_t k = 0; full && k < starts.size(); ++k) ASSERT_EQ(story.NthRevisionStart(static_cast<Pos>(k)), starts[k]);
  // Every position: a revision's bounds are found within its leaf or, when it runs on into a
  // neighbouring one, through the tree.
  for (Pos i = 0; full && i < n; ++i) ASSERT_EQ(story.RevisionAt(i), ref.RevAt(i)) << "at " << i;
  // The mark ending each position's paragraph, found in the leaf or through the tree.
  for (Pos i = 0, k = 0; full && i < n; ++i) {
    while (k < static_cast<Pos>(marks.size()) && marks[k] < i) ++k;
    const Pos mark = k < static_cast<Pos>(marks.size()) ? marks[k] : n - 1;
    ASSERT_EQ(story.ParagraphMarkAttrs(i), ref.attrs[mark]) << "at " << i;
  }
  // Paragraph ends as the leaves keep them: every one, in order, with its attributes.
  std::size_t seen = 0;
  story.ForEachParagraphEnd([&](Pos at, const Attributes& a) {
    ASSERT_LT(seen, marks.size());
    ASSERT_EQ(at, marks[seen]);
    ASSERT_EQ(&a, ref.attrs[at].get());
    ++seen;
  });
  ASSERT_EQ(seen, marks.size());
  ASSERT_EQ(story.NthParagraphEnd(static_cast<Pos>(marks.size())), n);
  ASSERT_EQ(story.NthRevisionStart(static_cast<Pos>(starts.size())), n);

  // A cursor reports the runs ForEachRun reports: paragraph after paragraph, then stretches
  // asked for in any order.
  {
    Story::RunCursor cursor(story);
    Pos from = 0;
    for (Pos m : marks) {
      std::vector<std::tuple<Pos, std::u16string, const Attributes*>> by_cursor, by_story;
      cursor.ForEachRun(from, m + 1, [&](Pos at, std::u16string_view t, const Attributes& a) { by_cursor.emplace_back(at, t, &a); });
      story.ForEachRun(from, m + 1, [&](Pos at, std::u16string_view t, const Attributes& a) { by_story.emplace_back(at, t, &a); });
      ASSERT_EQ(by_cursor, by_story) << from << ".." << m + 1;
      from = m + 1;
    }
    std::uniform_int_distribution<Pos> any(0, n);
    for (int probe = 0; probe < 8; ++probe) {
      Pos p = any(rng), q = any(rng);
      if (p > q) std::swap(p, q);
      std::vector<std::tuple<Pos, std::u16string, const Attributes*>> by_cursor, by_story;
      cursor.ForEachRun(p, q, [&](Pos at, std::u16string_view t, const Attributes& a) { by_cursor.emplace_back(at, t, &a); });
      story.ForEachRun(p, q, [&](Pos at, std::u16string_view t, const Attributes& a) { by_story.emplace_back(at, t, &a); });
      ASSERT_EQ(by_cursor, by_story) << p << ".." << q;
    }
  }

  std::uniform_int_distribution<Pos> pos(0, n);
  for (int probe = 0; probe < 8; ++probe) {
    Pos p = pos(rng), q = pos(rng);
    if (p > q) std::swap(p, q);
    q = std::min(q, p + 300);
    Pos before = 0, rev_before = 0;
    for (Pos m : marks) before += m < p;
    for (Pos s : starts) rev_before += s < p;
    ASSERT_EQ(story.ParagraphEndsBefore(p), before) << p;
    ASSERT_EQ(story.RevisionStartsBefore(p), rev_before) << p;
    ASSERT_EQ(story.RevisionAt(p), ref.RevAt(p)) << p;
    // A range's runs, from inside a leaf to inside another, cover it in order.
    Pos from = p;
    story.ForEachRun(p, q, [&](Pos at, std::u16string_view text, const Attributes& a) {
      ASSERT_EQ(at, from);
      ASSERT_FALSE(text.empty());
      for (std::size_t k = 0; k < text.size(); ++k) ASSERT_EQ(&a, ref.attrs[at + k].get());
      from = at + static_cast<Pos>(text.size());
    });
    ASSERT_EQ(from, q) << p << ".." << q;
    if (p < n) {
      Span para = story.ParagraphAt(p);
      Pos s = p, e = p;
      while (s > 0 && ref.text[s - 1] != kParagraphMark && ref.text[s - 1] != kCellOrRowMark) --s;
      while (e < n && ref.text[e] != kParagraphMark && ref.text[e] != kCellOrRowMark) ++e;
      ASSERT_EQ(para, (Span{s, e < n ? e + 1 : n})) << p;
    }
    ASSERT_EQ(story.RevisionsOverlapping(p, q), ref.Overlapping(p, q)) << p << ".." << q;
    ASSERT_EQ(story.RevisionsOverlapping(p, p), ref.Overlapping(p, p)) << p;
    // The same revisions in one pass over the runs, each with its first character's attributes.
    std::vector<Span> passed;
    story.ForEachRevision(p, q, [&](Span span, const Attributes& first) {
      ASSERT_EQ(&first, ref.attrs[span.start].get()) << span.start;
      passed.push_back(span);
    });
    ASSERT_EQ(passed, p < q ? ref.Overlapping(p, q) : std::vector<Span>()) << p << ".." << q;
  }
}

TEST(Story, RandomEditsMatchAPlainReference) {
  std::mt19937 rng(20011221);
  const std::vector<AttrPtr> pool = {
      MakeAttrs(false, nullptr, nullptr), MakeAttrs(true, nullptr, nullptr),   MakeAttrs(false, "Alice", nullptr),
      MakeAttrs(true, "Alice", nullptr),  MakeAttrs(false, nullptr, "Bob"),    MakeAttrs(false, "Alice", "Bob"),
      MakeAttrs(false, "Bob", nullptr),   MakeAttrs(false, nullptr, nullptr, true)};
  const std::u16string alphabet = u"abc \r\r\x07xyz.";
  Story story;
  Reference ref;
  std::uniform_int_distribution<int> op(0, 9), len(1, 60), pick(0, static_cast<int>(pool.size()) - 1),
      ch(0, static_cast<int>(alphabet.size()) - 1);
  for (int step = 0; step < 400; ++step) {
    const Pos n = story.Length();
    std::uniform_int_distribution<Pos> pos(0, n);
    const int o = op(rng);
    // Every other step keeps a copy, so that edits run both on shared and on unshared trees.
    const bool keep = step % 2 == 0;
    const Story before = keep ? story : Story();
    const std::u16string text_before = keep ? ref.text : std::u16string();
    if (o <= 4 || n == 0) {  // insert a piece of several runs
      Story piece;
      Reference pref;
      for (int runs = 1 + o % 3; runs > 0; --runs) {
        std::u16string t;
        for (int k = len(rng) * (o == 0 ? 8 : 1); k > 0; --k) t += alphabet[ch(rng)];
        const AttrPtr a = pool[pick(rng)];
        piece.Append(t, a);
        pref.text += t;
        pref.attrs.insert(pref.attrs.end(), t.size(), a);
      }
      const Pos p = pos(rng);
      story.Insert(p, piece);
      ref.text.insert(p, pref.text);
      ref.attrs.insert(ref.attrs.begin() + p, pref.attrs.begin(), pref.attrs.end());
    } else if (o <= 6) {
      Pos a = pos(rng), b = std::min<Pos>(n, a + len(rng));
      story.Erase(a, b);
      ref.text.erase(a, b - a);
      ref.attrs.erase(ref.attrs.begin() + a, ref.attrs.begin() + b);
    } else if (o == 7) {  // copy a slice of itself elsewhere
      Pos a = pos(rng), b = std::min<Pos>(n, a + len(rng) * 4), p = pos(rng);
      Story slice = story.Slice(a, b);
      ASSERT_EQ(slice.CheckInvariants(), "");
      std::u16string t = ref.text.substr(a, b - a);
      std::vector<AttrPtr> at(ref.attrs.begin() + a, ref.attrs.begin() + b);
      story.Insert(p, slice);
      ref.text.insert(p, t);
      ref.attrs.insert(ref.attrs.begin() + p, at.begin(), at.end());
    } else {  // reformat a stretch
      Pos a = pos(rng), b = std::min<Pos>(n, a + len(rng) * 2);
      const AttrPtr to = pool[pick(rng)];
      story.MapAttrs(a, b, [&](const AttrPtr& old) { return old == pool[0] ? to : old; });
      for (Pos i = a; i < b; ++i)
        if (ref.attrs[i] == pool[0]) ref.attrs[i] = to;
    }
    ASSERT_NO_FATAL_FAILURE(ExpectSame(story, ref, rng, step % 8 == 0 || step > 390)) << "step " << step << " op " << o;
    // The copy taken before the edit is untouched by it.
    if (keep) {
      ASSERT_EQ(before.Text(0, before.Length()), text_before) << "step " << step;
    }
  }
}

TEST(Story, ReformattingAnUnsharedStoryInPlaceMatchesAPlainReference) {
  // Reformatting short stretches of a story nothing else holds changes its leaves in place;
  // a copy kept now and then must not see it.
  std::mt19937 rng(20261222);
  const std::vector<AttrPtr> pool = {MakeAttrs(false, nullptr, nullptr), MakeAttrs(true, nullptr, nullptr),
                                     MakeAttrs(false, "Alice", nullptr), MakeAttrs(false, nullptr, "Bob"),
                                     MakeAttrs(true, "Alice", nullptr)};
  Story story;
  Reference ref;
  for (int i = 0; i < 40; ++i) {
    std::u16string t(static_cast<std::size_t>(50 + i * 7), u'a');
    for (std::size_t k = 0; k < t.size(); k += 13) t[k] = u'\r';
    const AttrPtr a = pool[static_cast<std::size_t>(i) % pool.size()];
    story.Append(t, a);
    ref.text += t;
    ref.attrs.insert(ref.attrs.end(), t.size(), a);
  }
  std::uniform_int_distribution<int> pick(0, static_cast<int>(pool.size()) - 1), len(1, 80);
  for (int step = 0; step < 300; ++step) {
    std::uniform_int_distribution<Pos> pos(0, story.Length() - 1);
    Pos a = pos(rng), b = std::min<Pos>(story.Length(), a + len(rng));
    // Every third step one whole run of a leaf, as a note is reformatted.
    if (step % 3 == 0) {
      const Pos at = a;
      story.ForEachRun(0, story.Length(), [&](Pos from, std::u16string_view t, const Attributes&) {
        if (from <= at && at < from + static_cast<Pos>(t.size())) {
          a = from;
          b = from + static_cast<Pos>(t.size());
        }
      });
    }
    const AttrPtr to = pool[pick(rng)];
    const bool keep = step % 10 == 0;
    const Story before = keep ? story : Story();
    const std::vector<AttrPtr> attrs_before = keep ? ref.attrs : std::vector<AttrPtr>();
    story.MapAttrs(a, b, [&](const AttrPtr&) { return to; });
    for (Pos i = a; i < b; ++i) ref.attrs[i] = to;
    ASSERT_EQ(story.CheckInvariants(), "") << "step " << step;
    ASSERT_NO_FATAL_FAILURE(ExpectSame(story, ref, rng, step % 20 == 0)) << "step " << step;
    if (keep) {
      for (Pos i = 0; i < before.Length(); i += 17) ASSERT_EQ(before.AttrsAt(i), attrs_before[i]) << "step " << step;
    }
  }
}

TEST(Story, CopiesAndSlicesShareTheirNodes) {
  const AttrPtr plain = MakeAttrs(false, nullptr, nullptr);
  Story big(std::u16string(100000, u'x'), plain);
  Story copy = big;
  EXPECT_EQ(copy.RootIdentity(), big.RootIdentity());
  Story whole = big.Slice(0, big.Length());
  EXPECT_EQ(whole.RootIdentity(), big.RootIdentity());
  // Inserting a whole story into an empty one keeps the same tree.
  Story empty;
  empty.Insert(0, big);
  EXPECT_EQ(empty.RootIdentity(), big.RootIdentity());
  // An edit of the copy leaves the original as it was.
  copy.Erase(10, 20);
  copy.Append(u"tail\r", plain);
  EXPECT_EQ(big.Length(), 100000);
  EXPECT_EQ(copy.Length(), 100000 - 10 + 5);
  EXPECT_NE(copy.RootIdentity(), big.RootIdentity());
  EXPECT_EQ(copy.CheckInvariants(), "");
}

TEST(Story, AStoryAppendedToItselfDoubles) {
  const AttrPtr plain = MakeAttrs(false, nullptr, nullptr);
  Story story(u"ab\r", plain);
  for (int i = 0; i < 12; ++i) story.Append(story);
  EXPECT_EQ(story.Length(), 3 << 12);
  EXPECT_EQ(story.ParagraphEndCount(), 1 << 12);
  EXPECT_EQ(story.CheckInvariants(), "");
}

TEST(Story, AppendsKeepTheTreeBalancedAndLeavesFull) {
  const AttrPtr plain = MakeAttrs(false, nullptr, nullptr);
  const AttrPtr ins = MakeAttrs(false, "Alice", nullptr);
  Story story;
  for (int i = 0; i < 5000; ++i) {
    story.Append(std::u16string(40, u'a'), plain);
    story.Append(u"b\r", ins);
  }
  EXPECT_EQ(story.CheckInvariants(), "");
  EXPECT_EQ(story.Length(), 5000 * 42);
  EXPECT_EQ(story.ParagraphEndCount(), 5000);
  EXPECT_EQ(story.RevisionStartsBefore(story.Length()), 5000);
  EXPECT_EQ(story.NthRevisionStart(4999), 4999 * 42 + 40);
  EXPECT_EQ(story.RevisionAt(4999 * 42 + 41), (Span{4999 * 42 + 40, 5000 * 42}));
}

// A story built piece by piece holds what the same pieces appended make: the same text, the
// same runs in the same leaves, and the same answers about paragraphs and revisions.
TEST(Story, BuiltInOnePassAsAppended) {
  const std::vector<AttrPtr> pool = {MakeAttrs(false, nullptr, nullptr), MakeAttrs(true, nullptr, nullptr),
                                     MakeAttrs(false, "Alice", nullptr), MakeAttrs(false, nullptr, "Bob")};
  std::mt19937 rng(7);
  Story appended;
  Story::Builder builder;
  for (int i = 0; i < 3000; ++i) {
    // Mostly short pieces, now and then one longer than a leaf or none at all.
    const std::size_t n = i % 97 == 0 ? 2500 + rng() % 1000 : rng() % 60;
    std::u16string text(n, u'x');
    for (char16_t& c : text) c = rng() % 9 == 0 ? u'\r' : static_cast<char16_t>(u'a' + rng() % 26);
    const AttrPtr& attrs = pool[rng() % (i % 5 == 0 ? 4 : 2)];
    appended.Append(text, attrs);
    builder.Append(text, attrs);
  }
  const Story built = builder.Finish();
  EXPECT_EQ(built.CheckInvariants(), "");
  ASSERT_EQ(built.Length(), appended.Length());
  EXPECT_EQ(built.Text(0, built.Length()), appended.Text(0, appended.Length()));
  auto runs = [](const Story& s) {
    std::vector<std::pair<Pos, const Attributes*>> out;
    s.ForEachRun(0, s.Length(), [&](Pos p, std::u16string_view, const Attributes& a) { out.emplace_back(p, &a); });
    return out;
  };
  EXPECT_EQ(runs(built), runs(appended));
  EXPECT_EQ(built.ParagraphEndCount(), appended.ParagraphEndCount());
  EXPECT_EQ(built.RevisionsOverlapping(0, built.Length()), appended.RevisionsOverlapping(0, appended.Length()));
  for (Pos p = 0; p < built.Length(); p += 997) EXPECT_EQ(built.NthParagraphEnd(p / 50), appended.NthParagraphEnd(p / 50));
  EXPECT_EQ(builder.Finish().Length(), 0);
}

// Text inserted where one leaf ends and the next begins goes in place into whichever can take
// it: here not the full one before, nor a part shared with another story, but the one after.
TEST(Story, AnInsertAtALeafBoundaryGoesInPlaceIntoTheLeafAfter) {
  const AttrPtr plain = MakeAttrs(false, nullptr, nullptr);
  const AttrPtr bold = MakeAttrs(true, nullptr, nullptr);
  const Story source(std::u16string(3000, u'a'), plain);
  for (const Story& before : {Story(std::u16string(Story::kMaxLeaf, u'b'), plain), source.Slice(100, 900)}) {
    Story story = before;
    story.Append(Story(u"end\r", bold));
    const Pos at = before.Length();
    const void* root = story.RootIdentity();
    story.Insert(at, Story(u"note", bold));
    EXPECT_EQ(story.RootIdentity(), root);
    EXPECT_EQ(story.CheckInvariants(), "");
    EXPECT_EQ(story.Text(at, story.Length()), u"noteend\r");
    EXPECT_EQ(story.CharAt(at - 1), before.CharAt(at - 1));
    EXPECT_EQ(story.AttrsAt(at), bold);
  }
}

// The pattern of a summary being built: pieces (slices of a source, short texts) inserted before
// the final mark or appended, into a story nothing else holds (edited in place) and now and
// then one a copy holds.
TEST(Story, InsertsNearTheEndMatchAPlainReference) {
  std::mt19937 rng(20261225);
  const std::vector<AttrPtr> pool = {MakeAttrs(false, nullptr, nullptr), MakeAttrs(true, nullptr, nullptr),
                                     MakeAttrs(false, "Alice", nullptr), MakeAttrs(false, nullptr, "Bob")};
  Story source;
  Reference source_ref;
  for (int i = 0; i < 400; ++i) {
    std::u16string t(static_cast<std::size_t>(1 + rng() % 300), u'x');
    for (char16_t& c : t) c = rng() % 40 == 0 ? u'\r' : static_cast<char16_t>(u'a' + rng() % 26);
    const AttrPtr& a = pool[rng() % pool.size()];
    source.Append(t, a);
    source_ref.text += t;
    source_ref.attrs.insert(source_ref.attrs.end(), t.size(), a);
  }
  Story story(u"\r", pool[0]);
  Reference ref{u"\r", {pool[0]}};
  int in_place = 0;
  for (int step = 0; step < 240; ++step) {
    Story piece;
    Reference pref;
    if (step % 3 == 0) {
      const std::u16string t = u"note " + std::u16string(static_cast<std::size_t>(rng() % 40), u'n');
      piece = Story(t, pool[1]);
      pref = {t, std::vector<AttrPtr>(t.size(), pool[1])};
    } else {
      const Pos a = static_cast<Pos>(rng() % static_cast<unsigned>(source.Length() - 1));
      const Pos b = std::min<Pos>(source.Length(), a + 1 + static_cast<Pos>(rng() % 2000));
      piece = source.Slice(a, b);
      pref.text = source_ref.text.substr(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a));
      pref.attrs.assign(source_ref.attrs.begin() + a, source_ref.attrs.begin() + b);
    }
    // Before the final mark mostly, else a few characters earlier or at the very end.
    const Pos back = step % 7 == 0 ? static_cast<Pos>(rng() % 5) : step % 11 == 0 ? 0 : 1;
    const Pos p = std::max<Pos>(0, story.Length() - back);
    const bool keep = step % 5 == 0;
    const Story before = keep ? story : Story();
    const std::u16string text_before = keep ? ref.text : std::u16string();
    const void* root = story.RootIdentity();
    story.Insert(p, piece);
    // Edited in place: the same root, its spine changed where it stands.
    if (!keep && story.RootIdentity() == root) ++in_place;
    ref.text.insert(static_cast<std::size_t>(p), pref.text);
    ref.attrs.insert(ref.attrs.begin() + p, pref.attrs.begin(), pref.attrs.end());
    ASSERT_NO_FATAL_FAILURE(ExpectSame(story, ref, rng, step % 60 == 0 || step > 235)) << "step " << step;
    if (keep) {
      ASSERT_EQ(before.Text(0, before.Length()), text_before) << "step " << step;
    }
  }
  EXPECT_GT(in_place, 240 / 2) << in_place;
  EXPECT_EQ(source.Text(0, source.Length()), source_ref.text);
}

// A long part cut out of a leaf shares the leaf's characters (copies of paragraphs out of a
// long story hold none of their own); a short one is a copy. Edits of the story cut from, in
// place where nothing else holds its leaves, and its end leave the parts as they were.
TEST(Story, LongPartsOfALeafShareItsCharacters) {
  const AttrPtr plain = MakeAttrs(false, nullptr, nullptr);
  const AttrPtr bold = MakeAttrs(true, nullptr, nullptr);
  std::u16string text(600, u'a');
  for (std::size_t k = 0; k < text.size(); ++k) text[k] = k % 50 == 49 ? u'\r' : static_cast<char16_t>(u'a' + k % 26);
  auto source = std::make_unique<Story>(text, plain);
  auto first_char = [](const Story& s) {
    const char16_t* at = nullptr;
    s.ForEachRun(0, 1, [&](Pos, std::u16string_view t, const Attributes&) { at = t.data(); });
    return at;
  };
  const char16_t* base = first_char(*source);
  const Story long_part = source->Slice(100, 500);
  const Story short_part = source->Slice(10, 60);
  EXPECT_EQ(first_char(long_part), base + 100);
  EXPECT_NE(first_char(short_part), base + 10);
  // Slices of a slice and copies joined after other text still share.
  Story joined(u"note\r", bold);
  joined.Append(long_part.Slice(50, 400));
  EXPECT_EQ(first_char(joined.Slice(5, joined.Length())), base + 150);

  source->MapAttrs(0, 600, [&](const AttrPtr&) { return bold; });
  source->Append(u"more\r", plain);
  source->Insert(120, Story(u"x", plain));
  for (const Story* s : std::initializer_list<const Story*>{&long_part, &short_part, &joined}) EXPECT_EQ(s->CheckInvariants(), "");
  EXPECT_EQ(source->CheckInvariants(), "");
  source.reset();
  EXPECT_EQ(long_part.Text(0, long_part.Length()), text.substr(100, 400));
  EXPECT_EQ(short_part.Text(0, short_part.Length()), text.substr(10, 50));
  EXPECT_EQ(joined.Text(0, joined.Length()), u"note\r" + text.substr(150, 350));
  EXPECT_EQ(long_part.ParagraphEndCount(), 8);
  EXPECT_EQ(long_part.AttrsAt(0), plain);
}

}  // namespace
}  // namespace engine::model
