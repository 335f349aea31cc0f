// A long story's blocks written in ranges side by side give the text and the notes (styles,
// numbering, revision ids) of one writer; a story whose writing numbers anything else in
// writing order (a hyperlink's relationship, a comment) is left to one writer.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/common/jobs.h"
#include "engine/model/testing/fixture.h"
#include "engine/ooxml/write_ranges.h"
#include "engine/ooxml/write_story.h"

namespace engine::ooxml {
namespace {

// Paragraphs of every kind the ranges must carry over, some 6,000 marks: revisions (ids), property
// changes, styles, tables (no range starts inside one), sections ending inside the body.
std::string Notation() {
  const char* kinds[] = {
      "Words with [+Ann@2024-03-01T10:00:00:an insertion] and [-Bob@2024-03-02T11:00:00:a deletion].¶",
      "[~Cid@2024-03-03T12:00:00:Changed formatting] in a styled paragraph{style=Quote}¶",
      "[^cstyle=Strong:Strong words] and [*bold] ones, [+Ann:an inserted mark¶]",
      "[TA cell¤[+Ann:another]¤¦[-Bob:a deleted row]¤x¤¦]",
      "The end of a section.{sect=continuous}¶",
  };
  std::string s;
  for (int i = 0; i < 3000; ++i) s += kinds[i % 5];
  return s;
}

struct Written {
  std::string xml;
  std::set<std::string> styles;
  std::set<int> nums;
  int next_id = 0;
  bool side_by_side = false;
};

Written Write(const model::Story& story, int jobs) {
  engine::SetJobs(jobs);
  WriteState state;
  PartRels rels;
  StoryWriter writer(state, rels, "word/document.xml", StoryKind::Main, [](const std::string&) { return std::string("rId9"); });
  Written out;
  XmlWriter w(out.xml);
  std::shared_ptr<const model::SectionProps> section;
  writer.Prepare(story, &section);
  out.side_by_side = WriteRangesSideBySide(writer, state, "word/document.xml", StoryKind::Main,
                                           [&](std::string& xml) { out.xml += xml; });
  if (!out.side_by_side) writer.WriteRange(w, 0, writer.Marks());
  writer.Finish(w);
  engine::SetJobs(0);
  out.styles = state.styles;
  out.nums = state.nums;
  out.next_id = state.ids.Peek();
  return out;
}

// The attributes of [from, to) with `change` made to them.
void Change(model::Story& story, model::Pos from, model::Pos to, const std::function<void(model::Attributes&)>& change) {
  story.MapAttrs(from, to, [&](const model::AttrPtr& old) {
    auto a = std::make_shared<model::Attributes>(*old);
    change(*a);
    return model::AttrPtr(a);
  });
}

TEST(WriteRanges, SideBySideAsOneWriter) {
  const model::Document doc = model::ParseFixture(Notation());
  struct Case {
    const char* name;
    std::function<void(model::Story&)> make;
    bool side_by_side;
  };
  const model::Pos middle = doc.main.Length() / 2;
  const Case cases[] = {
      {"plain", [](model::Story&) {}, true},
      {"a hyperlink",
       [&](model::Story& s) { Change(s, middle, middle + 3, [](model::Attributes& a) { a.hyperlink = std::make_shared<const std::string>("https://example.org/"); }); },
       false},
      {"a comment",
       [&](model::Story& s) { Change(s, middle, middle + 3, [](model::Attributes& a) { a.comments = std::make_shared<const std::vector<int>>(std::vector<int>{1}); }); },
       false},
  };
  for (const Case& c : cases) {
    model::Story story = doc.main;
    c.make(story);
    const Written one = Write(story, 1);
    const Written four = Write(story, 4);
    EXPECT_FALSE(one.side_by_side) << c.name;
    EXPECT_EQ(four.side_by_side, c.side_by_side) << c.name;
    EXPECT_EQ(four.xml, one.xml) << c.name;
    EXPECT_EQ(four.styles, one.styles) << c.name;
    EXPECT_EQ(four.nums, one.nums) << c.name;
    EXPECT_EQ(four.next_id, one.next_id) << c.name;
    EXPECT_GT(one.next_id, 3000) << c.name;
  }
}

}  // namespace
}  // namespace engine::ooxml
