// Revision dates as written (fraction of a second and zone, through reading and writing) and the
// comments part read into the model (authors, dates, bodies, replies).

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <string>

#include "docx_builder.h"
#include "engine/model/text.h"
#include "engine/ooxml/docx_reader.h"
#include "engine/ooxml/docx_writer.h"

namespace {

using namespace engine;

// Packs the parts into a zip in memory and reads that. EXPECT records a failed read without
// stopping the test, and an empty document goes back, so callers still have to assert before they
// use what they look up in it.
model::Document Read(const std::map<std::string, std::string>& parts) {
  auto r = ooxml::ReadDocxBytes(test_docx::Zip(parts), "t.docx");
  EXPECT_TRUE(r.ok()) << (r.error ? r.error->ToString() : "");
  return r.ok() ? *r.document : model::Document{};
}

// Every case goes through the reader and then the writer. The hour must stay 10 whatever the zone
// says, so the model holds the time as written and does not shift it to UTC.
TEST(RevisionDates, FractionAndZoneSurviveReadingAndWriting) {
  struct Case {
    const char* written;
    const char* fraction;
    const char* zone;
    // The zone in minutes, sign included: "-05:30" is -(5 * 60 + 30) = -330. Both "Z" and a
    // missing zone give no number, so only the zone text tells those two apart.
    std::optional<int> offset;
  } cases[] = {
      {"2024-03-01T10:00:00Z", "", "Z", std::nullopt},
      {"2024-03-01T10:00:00", "", "", std::nullopt},
      {"2024-03-01T10:00:00.123Z", "123", "Z", std::nullopt},
      {"2024-03-01T10:00:00+02:00", "", "+02:00", 120},
      {"2024-03-01T10:00:00.5-05:30", "5", "-05:30", -330},
      {"2024-03-01T10:00:00+0100", "", "+0100", 60},
  };
  for (const Case& c : cases) {
    const std::string body = std::string("<w:p><w:ins w:id=\"1\" w:author=\"Ann\" w:date=\"") + c.written +
                             "\"><w:r><w:t>new</w:t></w:r></w:ins></w:p>";
    model::Document doc = Read(test_docx::Parts(body));
    // The body opens with the insertion, so position 0 is the "n" of the inserted "new".
    const model::RevisionMark* mark = doc.main.AttrsAt(0)->Listed();
    ASSERT_TRUE(mark && mark->date) << c.written;
    EXPECT_EQ(mark->date->hour, 10) << c.written;
    EXPECT_EQ(mark->date->fraction, c.fraction) << c.written;
    EXPECT_EQ(mark->date->zone, c.zone) << c.written;
    EXPECT_EQ(mark->date->NumericOffset(), c.offset) << c.written;
    // The parts are built without being zipped, so the written XML can be looked at directly. Find
    // gives a pointer, which has to be checked before the parse below dereferences it.
    auto parts = ooxml::BuildDocxParts(doc);
    const std::string* main = parts.Find("word/document.xml");
    ASSERT_NE(main, nullptr);
    pugi::xml_document xml;
    ASSERT_TRUE(xml.load_buffer(main->data(), main->size()));
    // When nothing matches, pugixml returns an empty node whose attribute value is "", so a lost
    // w:ins fails this comparison instead of crashing.
    EXPECT_STREQ(xml.select_node("//w:ins").node().attribute("w:date").value(), c.written);
  }
}

// " local" is neither a fraction nor a zone. The clock time must come through unchanged, and the
// trailer must give way to "Z".
TEST(RevisionDates, AnUnknownTrailerIsWrittenAsWordsLocalTime) {
  model::Document doc = Read(test_docx::Parts(
      "<w:p><w:ins w:id=\"1\" w:author=\"Ann\" w:date=\"2024-03-01T10:00:00 local\"><w:r><w:t>x</w:t></w:r></w:ins></w:p>"));
  auto parts = ooxml::BuildDocxParts(doc);
  ASSERT_NE(parts.Find("word/document.xml"), nullptr);
  EXPECT_NE(parts.Find("word/document.xml")->find("w:date=\"2024-03-01T10:00:00Z\""), std::string::npos);
}

// An empty `extended` leaves out both the relationship and the part, so the package never points
// at a part it lacks. The content types name neither comments part, which leaves both with the
// plain XML default and only the relationship type to tell what they are.
std::map<std::string, std::string> WithComments(const std::string& comments, const std::string& extended) {
  std::string rels =
      "<Relationship Id=\"rC\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments\" "
      "Target=\"comments.xml\"/>";
  if (!extended.empty())
    rels += "<Relationship Id=\"rE\" Type=\"http://schemas.microsoft.com/office/2011/relationships/commentsExtended\" "
            "Target=\"commentsExtended.xml\"/>";
  // The relationships must be complete by now, because Parts builds them into the text of the
  // document's .rels part.
  auto parts = test_docx::Parts("<w:p><w:r><w:t>text</w:t></w:r></w:p>", rels);
  const std::string w14 = " xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\"";
  parts["word/comments.xml"] = "<?xml version=\"1.0\"?><w:comments " + std::string(test_docx::kW) + w14 + ">" +
                               comments + "</w:comments>";
  if (!extended.empty())
    parts["word/commentsExtended.xml"] =
        "<?xml version=\"1.0\"?><w15:commentsEx xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\">" +
        extended + "</w15:commentsEx>";
  return parts;
}

// Replies are linked through paragraph ids, not comment ids. Bob's last paragraph is 0000000B, its
// commentEx names 0000000A as parent, and that paragraph stands in comment 0, so his parent
// becomes 0. His first paragraph has no id, which shows that the link does not depend on the first
// one.
TEST(Comments, AuthorsDatesBodiesAndReplies) {
  model::Document doc = Read(WithComments(
      "<w:comment w:id=\"0\" w:author=\"Ann\" w:initials=\"A\" w:date=\"2024-03-01T10:00:00+01:00\">"
      "<w:p w14:paraId=\"0000000A\"><w:r><w:t>Why?</w:t></w:r></w:p></w:comment>"
      "<w:comment w:id=\"1\" w:author=\"Bob\" w:initials=\"B\">"
      "<w:p><w:r><w:t>Because</w:t></w:r></w:p><w:p w14:paraId=\"0000000B\"><w:r><w:t>of that.</w:t></w:r></w:p>"
      "</w:comment><w:comment w:author=\"Nobody\"><w:p/></w:comment>",
      "<w15:commentEx w15:paraId=\"0000000A\" w15:done=\"1\"/>"
      "<w15:commentEx w15:paraId=\"0000000B\" w15:paraIdParent=\"0000000A\" w15:done=\"0\"/>"));
  const model::Comments& c = doc.defs->comments;
  ASSERT_EQ(c.size(), 2u) << "the comment without an id is left out";
  const model::Comment& ann = c.at(0);
  EXPECT_EQ(ann.author, "Ann");
  EXPECT_EQ(ann.initials, "A");
  EXPECT_EQ(ann.date_text, "2024-03-01T10:00:00+01:00");
  EXPECT_EQ(ann.date->NumericOffset(), 60);
  // Each paragraph of a body ends in its mark, "\r", the last one included.
  EXPECT_EQ(model::Utf16ToUtf8(ann.body.Text(0, ann.body.Length())), "Why?\r");
  EXPECT_TRUE(ann.done);
  EXPECT_FALSE(ann.parent);
  const model::Comment& bob = c.at(1);
  EXPECT_FALSE(bob.date);
  EXPECT_EQ(model::Utf16ToUtf8(bob.body.Text(0, bob.body.Length())), "Because\rof that.\r");
  // The parent is optional: 0 here is a real parent, the comment with id 0, while Ann's has no
  // value at all.
  EXPECT_EQ(bob.parent, 0);
  EXPECT_FALSE(bob.done);
}

// The paragraph has an id, but no commentsExtended part refers to it, so the parent must stay
// unset.
TEST(Comments, WithoutTheExtensionThereAreNoReplies) {
  model::Document doc = Read(WithComments(
      "<w:comment w:id=\"5\" w:author=\"Ann\"><w:p w14:paraId=\"1\"><w:r><w:t>a</w:t></w:r></w:p></w:comment>", ""));
  ASSERT_EQ(doc.defs->comments.size(), 1u);
  EXPECT_FALSE(doc.defs->comments.at(5).parent);
}

}  // namespace
