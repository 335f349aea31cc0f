// The fonts a font table embeds are kept with the definitions, de-obfuscated; a face that cannot
// be used is left out with a diagnostic and the document still reads.
// Font file: LiberationMono-Regular.ttf (fonts-liberation2) as the embedded bytes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/ooxml/docx_builder.h"
#include "engine/ooxml/docx_reader.h"

namespace {

using engine::ooxml::ReadDocxBytes;
using namespace test_docx;

constexpr char kFontFile[] = "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf";

// Binary mode keeps the bytes as they are on every platform. A file that cannot be opened gives an
// empty string, so callers check that it exists first.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The example key of the font embedding rules, 001B70DC-AA60-4AD5-90EC-18A0948E1EAE, applies its
// bytes from the last to the first: AE 1E 8E 94 A0 18 EC 90 D5 4A 60 AA DC 70 1B 00.
constexpr char kKey[] = "{001B70DC-AA60-4AD5-90EC-18A0948E1EAE}";
// Written out by hand instead of being worked out from kKey, so that a wrong byte order in the
// reader cannot cancel itself out here. The two constants must change together.
constexpr unsigned char kKeyBytes[16] = {0xAE, 0x1E, 0x8E, 0x94, 0xA0, 0x18, 0xEC, 0x90,
                                         0xD5, 0x4A, 0x60, 0xAA, 0xDC, 0x70, 0x1B, 0x00};

// Only the first 32 bytes are changed, which runs through the 16-byte key twice: byte 17 is
// combined with kKeyBytes[1]. XOR is its own inverse, so the same step hides and restores. The
// font must have at least 32 bytes; it is taken by value, so the caller's copy stays intact for
// comparing.
std::string Obfuscated(std::string font) {
  for (std::size_t i = 0; i < 32; ++i) font[i] = static_cast<char>(font[i] ^ kKeyBytes[i % 16]);
  return font;
}

const char kBody[] = "<w:p><w:r><w:t>text</w:t></w:r></w:p>";

TEST(EmbeddedFonts, KeptPerFamilyAndStyleWithTheKeyUndone) {
  if (!std::filesystem::exists(kFontFile)) GTEST_SKIP() << "font file not installed: " << kFontFile;
  const std::string font = FileBytes(kFontFile);
  auto parts = Parts(kBody);
  // Arial embeds nothing and must add no entry. The ids belong to the font table's own
  // relationships, so this rId1 has nothing to do with the rId1 of the package.
  AddFontTable(parts,
               "<w:font w:name=\"Arial\"/>"
               "<w:font w:name=\"Mono Family\"><w:embedRegular r:id=\"rId1\" w:fontKey=\"" + std::string(kKey) +
                   "\"/><w:embedBoldItalic r:id=\"rId2\"/></w:font>"
                   "<w:font w:name=\"Other\"><w:embedBold r:id=\"rId3\" "
                   "w:fontKey=\"{00000000-0000-0000-0000-000000000000}\"/></w:font>",
               FontRel("rId1", "fonts/font1.odttf") + FontRel("rId2", "fonts/plain.ttf") +
                   FontRel("rId3", "fonts/zero-key.ttf"));
  parts["word/fonts/font1.odttf"] = Obfuscated(font);
  parts["word/fonts/plain.ttf"] = font;
  parts["word/fonts/zero-key.ttf"] = font;
  auto result = ReadDocxBytes(Zip(parts), "in.docx");
  ASSERT_TRUE(result.ok()) << result.error->ToString();
  // The message is evaluated only on failure, when the list has a first element to show.
  EXPECT_TRUE(result.diagnostics.empty()) << result.diagnostics[0].ToString();
  const auto& fonts = result.document->defs->embedded_fonts;
  ASSERT_EQ(fonts.size(), 3u);
  struct Want {
    const char* family;
    bool bold, italic;
  };
  // The order counts too: families as they stand in the table, and within Mono Family the regular
  // face before the bold italic one.
  const Want want[] = {{"Mono Family", false, false}, {"Mono Family", true, true}, {"Other", true, false}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(fonts[i].family, want[i].family) << i;
    EXPECT_EQ(fonts[i].bold, want[i].bold) << i;
    EXPECT_EQ(fonts[i].italic, want[i].italic) << i;
    ASSERT_TRUE(fonts[i].data) << i;
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both fonts in full on a mismatch.
    EXPECT_TRUE(*fonts[i].data == font) << i << ": the bytes differ from the font file";
  }
}

// One broken face of a family: it is left out, named in a diagnostic, and the family's other
// face and the document's text are still there.
struct Broken {
  // Becomes part of the test's name, so letters, digits and underscores only.
  const char* name;
  std::string embed;    // the w:embedBold element
  std::string rels;     // its relationship, if any
  std::string part;     // word/fonts/bold.odttf, if added
  // Kept apart from `part` so that a part that is absent differs from one that is there but empty.
  bool add_part;
  const char* message;  // part of the diagnostic
};

// GoogleTest finds this by the type's namespace and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const Broken& c, std::ostream* os) { *os << c.name; }

class EmbeddedFontsBroken : public testing::TestWithParam<Broken> {};

// Each case pairs a good regular face with one faulty bold face. Exactly one font and one
// diagnostic must result, so the fault neither spreads to its neighbour nor gets reported twice.
TEST_P(EmbeddedFontsBroken, FaceLeftOutDocumentReads) {
  if (!std::filesystem::exists(kFontFile)) GTEST_SKIP() << "font file not installed: " << kFontFile;
  const std::string font = FileBytes(kFontFile);
  const Broken& c = GetParam();
  auto parts = Parts(kBody);
  AddFontTable(parts, "<w:font w:name=\"Mono\"><w:embedRegular r:id=\"rId1\"/>" + c.embed + "</w:font>",
               FontRel("rId1", "fonts/regular.ttf") + c.rels);
  parts["word/fonts/regular.ttf"] = font;
  if (c.add_part) parts["word/fonts/bold.odttf"] = c.part;
  auto result = ReadDocxBytes(Zip(parts), "in.docx");
  ASSERT_TRUE(result.ok()) << result.error->ToString();
  // Five characters: the four of "text" and the paragraph mark.
  EXPECT_EQ(result.document->main.Text(0, 5), u"text\r");
  const auto& fonts = result.document->defs->embedded_fonts;
  ASSERT_EQ(fonts.size(), 1u);
  EXPECT_FALSE(fonts[0].bold);
  ASSERT_EQ(result.diagnostics.size(), 1u);
  const std::string diag = result.diagnostics[0].ToString();
  EXPECT_NE(diag.find("embedded font \"Mono\" (Bold) left out"), std::string::npos) << diag;
  EXPECT_NE(diag.find(c.message), std::string::npos) << diag;
}

const std::string kBoldRel = FontRel("rId2", "fonts/bold.odttf");
const std::string kGoodKey = "w:fontKey=\"" + std::string(kKey) + "\"";

// Each case has one fault, and the 64 filler bytes are long enough that length is not it.
// NoRelationship adds the part but refers to rId9, which is not declared, and expects the same
// message as a missing part. KeyDashesMisplaced has the right length and digits but groups of nine
// and three at the start, so counting characters would not catch it. PartTooShort has 31 bytes,
// one fewer than the key covers.
INSTANTIATE_TEST_SUITE_P(
    Cases, EmbeddedFontsBroken,
    testing::Values(
        Broken{"PartMissing", "<w:embedBold r:id=\"rId2\" " + kGoodKey + "/>", kBoldRel, "", false, "part is missing"},
        Broken{"NoRelationship", "<w:embedBold r:id=\"rId9\" " + kGoodKey + "/>", kBoldRel, std::string(64, 'x'), true,
               "part is missing"},
        Broken{"KeyTooShort", "<w:embedBold r:id=\"rId2\" w:fontKey=\"{001B70DC-AA60-4AD5-90EC}\"/>", kBoldRel,
               std::string(64, 'x'), true, "is not a GUID"},
        Broken{"KeyNotHex", "<w:embedBold r:id=\"rId2\" w:fontKey=\"{001B70DC-AA60-4AD5-90EC-18A0948E1EAG}\"/>",
               kBoldRel, std::string(64, 'x'), true, "is not a GUID"},
        Broken{"KeyDashesMisplaced", "<w:embedBold r:id=\"rId2\" w:fontKey=\"{001B70DCA-A60-4AD5-90EC-18A0948E1EAE}\"/>",
               kBoldRel, std::string(64, 'x'), true, "is not a GUID"},
        Broken{"PartTooShort", "<w:embedBold r:id=\"rId2\" " + kGoodKey + "/>", kBoldRel, std::string(31, 'x'), true,
               "too short"},
        Broken{"ObfuscatedWithoutKey", "<w:embedBold r:id=\"rId2\"/>", kBoldRel, std::string(64, 'x'), true,
               "no key"}),
    [](const testing::TestParamInfo<Broken>& info) { return std::string(info.param.name); });

}  // namespace
