// Notes without references are dropped; referenced ones, and their stories, stay.

#include "engine/model/notes.h"

#include <gtest/gtest.h>

#include "engine/model/testing/fixture.h"

namespace engine::model {
namespace {

// A document whose main story references footnote 2 and endnote 5 (in that order), holding
// footnotes 1 and 2 and endnotes 4 and 5.
Document WithNotes() {
  Document doc = ParseFixture("a*b*¶");
  for (int id : {1, 2}) doc.footnotes[id] = ParseFixtureStory("footnote¶");
  for (int id : {4, 5}) doc.endnotes[id] = ParseFixtureStory("endnote¶");
  auto reference = [&](Pos at, NoteRef note) {
    doc.main.MapAttrs(at, at + 1, [&](const AttrPtr& a) {
      auto out = std::make_shared<Attributes>(*a);
      out->note = std::make_shared<NoteRef>(note);
      return AttrPtr(out);
    });
    Story mark(std::u16string(1, kNoteReference), doc.main.AttrsAt(at));
    doc.main.Erase(at, at + 1);
    doc.main.Insert(at, mark);
  };
  reference(1, {.endnote = false, .id = 2});
  reference(3, {.endnote = true, .id = 5});
  return doc;
}

TEST(DropUnreferencedNotes, KeepsWhatTheMainStoryReferences) {
  Document doc = WithNotes();
  DropUnreferencedNotes(doc);
  ASSERT_EQ(doc.footnotes.size(), 1u);
  EXPECT_EQ(doc.footnotes.begin()->first, 2);
  ASSERT_EQ(doc.endnotes.size(), 1u);
  EXPECT_EQ(doc.endnotes.begin()->first, 5);
  EXPECT_EQ(doc.endnotes.begin()->second.Text(0, doc.endnotes.begin()->second.Length()), u"endnote\r");
}

TEST(DropUnreferencedNotes, NotesGoWithTheTextThatReferencedThem) {
  Document doc = WithNotes();
  doc.main.Erase(0, doc.main.Length() - 1);  // all but the final mark
  DropUnreferencedNotes(doc);
  EXPECT_TRUE(doc.footnotes.empty());
  EXPECT_TRUE(doc.endnotes.empty());
}

}  // namespace
}  // namespace engine::model
