// Writing .odt and reading it back: a document in the fixture notation goes out as ODF and
// comes back with the same dump (text, marks, formatting, revisions), and the package is what
// an ODF consumer expects at its start.

#include <gtest/gtest.h>

#include <string>

#include "engine/model/testing/dump.h"
#include "engine/model/testing/fixture.h"
#include "engine/odf/odf_reader.h"
#include "engine/odf/odf_writer.h"

namespace {

using namespace engine;

// Parses fixture strings into documents, writes each as .odt in memory, reads it back and takes
// equal dumps as proof that nothing was lost. WithFinalSection runs before the writing, so that
// the expected dump already has the section a reader puts on the last mark. Two further tests look
// beyond the dump: one at a picture's bytes, size and type, the other at the first bytes of the
// package.
struct Case {
  const char* name;
  const char* fixture;
};

// Each name becomes part of a gtest name, so it must be unique and made of letters, digits and
// underscores only.
const Case kCases[] = {
    {"plain", "Hello world¶Second paragraph¶"},
    {"spaces_kept", "  two  spaces,→tab and   three ¶ ¶"},
    {"insertion_in_a_paragraph", "Hello [+Ann@2024-01-02T03:04:05:big ]world¶"},
    {"deletion_in_a_paragraph", "Hello [-Bob@2024-02-03T04:05:06:old ]world¶"},
    {"deleted_paragraph_mark", "first[-Bob@2024-02-03:¶]second¶third¶"},
    {"deleted_paragraphs", "keep¶[-Bob@2024-02-03:gone one¶gone two¶]after¶"},
    {"deleted_text_ending_in_a_space", "a[-Bob@2024-02-03:b ] c¶"},
    {"inserted_paragraph", "before¶[+Ann@2024-01-02:new paragraph¶]after¶"},
    {"inserted_paragraph_mark", "split[+Ann@2024-01-02:¶]here¶"},
    {"undated_and_authorless", "[+:x][-Bob:y] z¶"},
    {"deleted_insertion", "x [-Bob@2002-01-02:[+Alice@2002-01-01:inserted, then deleted]] y¶"},
    {"format_change", "plain [~Fay@2009-09-09:[*bold now]] text¶"},
    {"format_change_of_a_mark", "paragraph{align=center}[~Fay@2009-09-09:¶]next¶"},
    {"two_authors_side_by_side", "[+Ann@2024-01-01:a][+Bob@2024-01-01:b][-Cy@2024-01-01:c]¶"},
    {"formatting", "[*bold] [/italic] [_under] [^u=double sz=28 color=0000FF font=Carlito:big] [^strike super:x]¶"},
    {"paragraph_properties", "{align=both indent=720,360,-360 before=120 after=240 keepnext}text¶{pagebreak nowidow}more¶"},
    {"headings", "{outline=0}Title¶{outline=1}Sub¶body¶"},
    {"list", "{num=1.0}one¶{num=1.1}one.one¶{num=1.0}two¶plain¶"},
    {"table", "Before¶[Ta¤b¤¦c¤d¤¦]After¶"},
    {"table_with_changes", "[T[+Dee@2004-04-04T10:00:00:new]¤old [-Eve@2004-04-05:gone]¤¦]after¶"},
    {"nested_table", "[Tx¤[Ty¤z¤¦]¤¦]end¶"},
    {"line_break", "one↵two¶"},
    {"styles", "{style=Quote}quoted [^cstyle=Strong:strong]¶"},
};

// Every document read from a file states its page setup on the final paragraph mark, as the
// .docx reader does: the fixture gets one so that the dumps compare.
model::Document WithFinalSection(model::Document doc) {
  // Needs a story that is not empty and ends in a paragraph mark: the subtraction would wrap at
  // length 0, and `mark` and `para` are dereferenced below without a test.
  const model::Pos last = doc.main.Length() - 1;
  // Attributes, mark and paragraph properties are held by shared pointers. Each level is copied,
  // the copy is changed and then linked into the copy above it, so other holders of the old
  // objects see no change.
  doc.main.MapAttrs(last, last + 1, [](const model::AttrPtr& old) {
    auto a = std::make_shared<model::Attributes>(*old);
    auto mark = std::make_shared<model::MarkProps>(*old->mark);
    auto para = std::make_shared<model::ParaProps>(*mark->para);
    // A section that the fixture has already set is kept.
    if (!para->section) para->section = std::make_shared<const model::SectionProps>();
    mark->para = para;
    a->mark = mark;
    return model::AttrPtr(a);
  });
  return doc;
}

// gtest puts the prefix Cases/ before the name of this parameterized suite, so the plain TEST
// further down can use the same suite name.
class OdtRoundTrip : public testing::TestWithParam<Case> {};

// The second pass starts from the document that was read, which shows that a reading can itself be
// written. Both results are compared with the original, so a change that appears only in the
// second pass is caught too.
TEST_P(OdtRoundTrip, DumpComesBackUnchanged) {
  const model::Document doc = WithFinalSection(model::ParseFixture(GetParam().fixture));
  const std::string bytes = odf::WriteOdtBytes(doc);
  auto back = odf::ReadOdfBytes(bytes, "roundtrip.odt");
  ASSERT_TRUE(back.ok()) << back.error->ToString();
  EXPECT_EQ(model::Dump(*back.document), model::Dump(doc));
  // And once more, from what was read.
  auto again = odf::ReadOdfBytes(odf::WriteOdtBytes(*back.document), "again.odt");
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(model::Dump(*again.document), model::Dump(doc));
}

INSTANTIATE_TEST_SUITE_P(Cases, OdtRoundTrip, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST(OdtRoundTrip, APictureComesBackWithItsBytesSizeAndType) {
  // The same bytes are stored under all four types, so the type that comes back cannot have been
  // worked out from the bytes alone.
  for (const char* type : {"image/png", "image/jpeg", "image/svg+xml", "image/x-emf"}) {
    model::Document doc = WithFinalSection(model::ParseFixture("before  after¶"));
    auto object = std::make_shared<model::ObjectData>();
    object->width_emu = 914400;      // 1 in
    object->height_emu = 457200 * 3;  // 1.5 in
    object->picture = "rId7";
    // The length counts the 8 bytes of the PNG signature and the 4 of "fake".
    object->parts["rId7"] = model::PartData{"/word/media/image1", type, std::string("\x89PNG\r\n\x1a\nfake", 12)};
    auto attrs = std::make_shared<model::Attributes>(*doc.main.AttrsAt(0));
    attrs->object = object;
    // Position 7 lies between the two spaces, after the six letters of "before" and the first
    // space. The object takes up one placeholder character, which carries the data in its
    // attributes.
    doc.main.Insert(7, model::Story(std::u16string(1, model::kObjectChar), attrs));
    const std::string bytes = odf::WriteOdtBytes(doc);
    auto back = odf::ReadOdfBytes(bytes, "picture.odt");
    ASSERT_TRUE(back.ok()) << back.error->ToString();
    // An ASSERT, because the next line takes the object at position 7 for granted.
    ASSERT_EQ(model::Dump(*back.document), model::Dump(doc));
    const model::ObjectData& read = *back.document->main.AttrsAt(7)->object;
    EXPECT_EQ(read.width_emu, object->width_emu);
    EXPECT_EQ(read.height_emu, object->height_emu);
    // The part is looked up under the key that the read object names, so the reader is free to use
    // another key than rId7.
    ASSERT_EQ(read.parts.count(read.picture), 1u);
    EXPECT_EQ(read.parts.at(read.picture).bytes, object->parts["rId7"].bytes);
    EXPECT_EQ(read.parts.at(read.picture).content_type, type);
  }
}

TEST(OdtPackage, MimetypeStoredFirstSoTheFileNamesItsType) {
  const std::string bytes = odf::WriteOdtBytes(model::ParseFixture("x¶"));
  // The checks below reach as far as byte 77.
  ASSERT_GT(bytes.size(), 80u);
  // A zip entry starts with a header of 30 bytes, followed by its name. With 8 bytes of name and
  // no extra field the content starts at 38, and it can be read there as plain text only because
  // the entry is stored, not compressed.
  EXPECT_EQ(bytes.substr(30, 8), "mimetype");
  EXPECT_EQ(bytes.substr(38, 39), "application/vnd.oasis.opendocument.text");
  EXPECT_TRUE(odf::LooksLikeOdf(bytes));
}

}  // namespace
