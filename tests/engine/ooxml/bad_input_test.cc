// Input that cannot be used ends with one error naming the part and the problem; oddities are
// passed over with a diagnostic and the document still reads.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/common/jobs.h"
#include "engine/ooxml/docx_reader.h"
#include "engine/ooxml/package.h"
#include "engine/ooxml/docx_builder.h"

namespace {

using engine::ooxml::ReadDocxBytes;
using engine::ooxml::ReadLimits;
using namespace test_docx;

// Builds .docx packages in memory, damaged or odd in one respect each, and checks how the reader
// answers. Input it cannot use must give one error with file, part and problem, the same for one
// job and for four; the table of cases drives that suite. The Oddities tests cover input that
// still reads, and check both the text or properties in the model and the diagnostics. The small
// functions at the top supply broken bytes to the table, and files on disk and part name
// resolution have tests of their own.
std::string Utf16(const std::string& ascii) {
  std::string s;
  for (char c : ascii) s += std::string{c, '\0'};
  return s;
}

// Eight leading bytes and 504 zeros put the name at offset 512, in two bytes per character. The
// table passes two different names in otherwise equal bytes, so the name alone decides between the
// password error and the binary format error.
std::string Ole(const std::string& stream) {
  return std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0') + Utf16(stream) + std::string(64, '\0');
}

// Replaces the whole main part, so the caller supplies the root element and its namespaces.
std::string WithMain(const std::string& xml) {
  auto parts = Parts("");
  parts["word/document.xml"] = xml;
  return Zip(parts);
}

// Each step opens two elements, so the element depth is twice the argument: 200 gives 400, over
// the bound of 256, and 100 gives 200, which stays under it even with the few elements around it.
std::string Nested(int depth) {
  std::string open, close;
  for (int i = 0; i < depth; ++i) {
    open += "<w:sdt><w:sdtContent>";
    close += "</w:sdtContent></w:sdt>";
  }
  return open + "<w:p/>" + close;
}

// The part is stored uncompressed so that its text stands literally in the zip and can be found
// there. Swapping one letter keeps the length, the offsets and the XML intact, which leaves the
// checksum as the one thing that no longer agrees.
std::string CrcBroken() {
  std::string zip = Zip(Parts("<w:p><w:r><w:t>HelloHelloHello</w:t></w:r></w:p>"), /*stored=*/true);
  std::size_t at = zip.find("HelloHelloHello");
  zip[at] = 'J';
  return zip;
}

// The bytes come from a function, so the large bodies are built when a test runs and not when the
// table is initialized. The part must match exactly, empty when the error concerns the file as a
// whole; the message needs only to contain the given text.
struct Case {
  const char* name;
  std::function<std::string()> bytes;
  const char* part;     // expected in the error's part
  const char* message;  // expected in the error's message
  ReadLimits limits = {};
};

// The expected positions can be counted out: in MalformedXml, <w:body><w:p> fills 13 columns, and
// column 16 is the first letter after the "</" of the wrong end tag. ZipBombRatio and ZipBombTotal
// use the same 4 MiB of spaces, and the limits given decide whether the part or the whole file is
// blamed. ModelOverBudget says "0 million" because its limit, a floor of 1000 or one per byte of a
// small file, is far below a million.
const Case kCases[] = {
    {"NotAZip", [] { return std::string("just some text, not a package"); }, "", "not a zip file"},
    {"Empty", [] { return std::string(); }, "", "empty"},
    {"Truncated", [] { std::string z = Docx("<w:p/>"); return z.substr(0, z.size() / 2); }, "", "truncated or corrupt zip"},
    {"CrcError", CrcBroken, "/word/document.xml", "CRC"},
    {"PasswordProtected", [] { return Ole("EncryptedPackage"); }, "", "password-protected"},
    {"BinaryDoc", [] { return Ole("WordDocument"); }, "", "binary format is not supported"},
    {"NoMainPart", [] { return Zip({{"[Content_Types].xml", "<Types/>"}, {"docProps/app.xml", "<Properties/>"}}); }, "",
     "no main document part"},
    {"MainPartOutsidePackage",
     [] {
       // The target climbs above the package root. The error is expected to name
       // /word/document.xml and not that target, and the part is erased so that it really is
       // missing.
       auto parts = Parts("<w:p/>");
       parts["_rels/.rels"] =
           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
           "officeDocument\" Target=\"../../etc/passwd\"/></Relationships>";
       parts.erase("word/document.xml");
       return Zip(parts);
     },
     "/word/document.xml", "main document part is missing"},
    {"MalformedXml", [] { return WithMain(std::string("<w:document ") + kW + ">\n<w:body><w:p></w:body></w:document>"); },
     "/word/document.xml", "malformed XML (Start-end tags mismatch) at line 2, column 16"},
    {"MalformedLateInALongBody",
     [] {
       std::string body;
       for (int i = 0; i < 200; ++i) body += "<w:p><w:r><w:t>paragraph</w:t></w:r></w:p>\n";
       return Docx(body + "<w:p><w:r><w:t>bad</w:r></w:p>");
     },
     "/word/document.xml", "malformed XML (Start-end tags mismatch) at line 201, column 21",
     ReadLimits{.piece_bytes = 256}},
    {"Dtd",
     [] {
       // The entity is declared and also used in the text. The refusal has to come from the
       // declaration, before &x; would need a value.
       return WithMain(std::string("<?xml version=\"1.0\"?><!DOCTYPE w:document [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                                   "<w:document ") + kW + "><w:body><w:p><w:r><w:t>&x;</w:t></w:r></w:p></w:body></w:document>");
     },
     "/word/document.xml", "DTD"},
    {"TooDeep", [] { return Docx(Nested(200)); }, "/word/document.xml", "nested deeper than 256 levels"},
    {"InvalidUtf8", [] { return Docx("<w:p><w:r><w:t>caf\xC3\x28</w:t></w:r></w:p>"); }, "/word/document.xml",
     "invalid UTF-8 at line 1, column"},
    {"ZipBombRatio", [] { return Docx("<w:p><w:r><w:t>" + std::string(4 << 20, ' ') + "</w:t></w:r></w:p>"); },
     "/word/document.xml", "zip bomb refused: part expands", ReadLimits{.max_ratio = 100, .ratio_floor = 1 << 20}},
    {"ZipBombTotal", [] { return Docx("<w:p><w:r><w:t>" + std::string(4 << 20, ' ') + "</w:t></w:r></w:p>"); }, "",
     "zip bomb refused", ReadLimits{.max_total_uncompressed = 1 << 20}},
    // Each part under the ratio limit, the parts together over their budget for the file's size.
    {"ZipBombBudget",
     [] {
       // 3 MiB in each of two parts makes 6 MiB, over the 5 MiB floor, while neither part alone
       // reaches it. The error therefore names no part.
       auto parts = Parts("<w:p><w:r><w:t>" + std::string(3 << 20, 'x') + "</w:t></w:r></w:p>");
       parts["word/other.xml"] = "<x>" + std::string(3 << 20, 'y') + "</x>";
       return Zip(parts);
     },
     "", "zip bomb refused: the parts inflate to 6 MiB or more, over the limit of 5 MiB (100 times the file's size, at least 5 MiB)",
     ReadLimits{.total_ratio = 100, .total_floor = 5 << 20}},
    // Dense XML: a model far larger than the file, within the inflated bytes' budget.
    {"ModelOverBudget", [] { return Docx("<w:p><w:r><w:t>" + std::string(100000, 'x') + "</w:t></w:r></w:p>"); }, "",
     "document too large: over 0 million characters and runs (1 per byte of the file, at least 0 million)",
     ReadLimits{.model_per_byte = 1, .model_floor = 1000}},
    {"NotWordprocessing",
     [] {
       // Well-formed XML under the right part name, so the root element is what gives it away.
       return WithMain("<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"/>");
     },
     "/word/document.xml", "not a word-processing document"},
};

class BadInput : public testing::TestWithParam<Case> {};

// With one thread or several (a long main part is inflated and parsed ahead of its reading).
TEST_P(BadInput, OneErrorNamingPartAndProblem) {
  const Case& c = GetParam();
  std::string first;
  for (int jobs : {1, 4}) {
    SCOPED_TRACE(jobs);
    // The reader takes the job count from this setting and not from an argument, so the setting
    // outlives the call.
    engine::SetJobs(jobs);
    auto result = ReadDocxBytes(c.bytes(), "in.docx", c.limits);
    // Put back before the first assertion: a failing ASSERT returns at once and would leave the
    // count set for later tests.
    engine::SetJobs(0);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error->file, "in.docx");
    EXPECT_EQ(result.error->part, c.part);
    EXPECT_NE(result.error->message.find(c.message), std::string::npos) << result.error->message;
    std::string line = result.error->ToString();
    EXPECT_EQ(line.find('\n'), std::string::npos);
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // prefix.
    EXPECT_EQ(line.rfind("in.docx: ", 0), 0u) << line;
    if (first.empty()) first = line;
    // The first round stores its line and the second must repeat it: the thread count may not
    // change which problem is reported or where.
    EXPECT_EQ(line, first);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BadInput, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// These cases go through ReadDocx with a path, since the kind of file is checked before there are
// bytes to parse.
TEST(BadInput, FilesThatCannotBeOpened) {
  auto missing = engine::ooxml::ReadDocx("/nonexistent/a.docx");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error->ToString(), "/nonexistent/a.docx: No such file or directory");
  auto dir = engine::ooxml::ReadDocx(testing::TempDir());
  ASSERT_FALSE(dir.ok());
  // Compares the message alone, because the directory's path differs between machines.
  EXPECT_EQ(dir.error->message, "is a directory");
  // A FIFO is refused without waiting for a writer; a device is not read.
  const std::string fifo = testing::TempDir() + "/fifo-" + std::to_string(::getpid()) + ".docx";
  // The process id in the name keeps parallel runs apart; mkfifo fails if the path exists.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto pipe = engine::ooxml::ReadDocx(fifo);
  ::unlink(fifo.c_str());
  // The FIFO is unlinked before this check, so a failure leaves no file behind.
  ASSERT_FALSE(pipe.ok());
  EXPECT_EQ(pipe.error->ToString(), fifo + ": not a regular file");
  // /dev/zero has no end, so an attempt to read it whole would not return.
  auto device = engine::ooxml::ReadDocx("/dev/zero");
  ASSERT_FALSE(device.ok());
  EXPECT_EQ(device.error->ToString(), "/dev/zero: not a regular file");
}

// The counterpart of the TooDeep case: about 200 nested elements have to pass, which keeps the
// bound from being drawn too tight.
TEST(BadInput, NestingWithinTheBoundReads) {
  auto result = ReadDocxBytes(Docx(Nested(100)), "in.docx");
  ASSERT_TRUE(result.ok()) << result.error->ToString();
}

// The same kind of damage that is an error in the main part is a diagnostic in the styles part.
// The relationship is what links the styles to the document.
TEST(Oddities, BrokenOptionalPartIsReportedAndTheDocumentReads) {
  auto parts = Parts("<w:p><w:r><w:t>text</w:t></w:r></w:p>",
                     "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                     "relationships/styles\" Target=\"styles.xml\"/>");
  parts["word/styles.xml"] = "<w:styles><w:style>";
  auto result = ReadDocxBytes(Zip(parts), "in.docx");
  ASSERT_TRUE(result.ok());
  ASSERT_EQ(result.diagnostics.size(), 1u);
  EXPECT_EQ(result.diagnostics[0].part, "/word/styles.xml");
  EXPECT_NE(result.diagnostics[0].message.find("styles part ignored: malformed XML"), std::string::npos)
      << result.diagnostics[0].message;
  EXPECT_EQ(result.document->main.Text(0, 5), u"text\r");
}

TEST(Oddities, UnknownElementsArePassedOverAndCounted) {
  auto result = ReadDocxBytes(Docx("<w:p><w:frob/><w:r><w:t>a</w:t><w:frob/></w:r><w:frob/></w:p>"
                                   "<w14:extension xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\"/>"),
                              "in.docx");
  ASSERT_TRUE(result.ok());
  ASSERT_EQ(result.diagnostics.size(), 1u);
  // The three w:frob stand before, inside and after the run and are counted together. The w14
  // element does not appear in the diagnostics at all.
  EXPECT_EQ(result.diagnostics[0].ToString(), "word/document.xml: unknown element w:frob passed over (3 times)");
  EXPECT_EQ(result.document->main.Text(0, 2), u"a\r");
}

TEST(Oddities, RunContentWhereAParagraphBelongsBecomesAParagraph) {
  auto result = ReadDocxBytes(Docx("<w:r><w:t>loose</w:t></w:r><w:p><w:r><w:t>p</w:t></w:r></w:p>"), "in.docx");
  ASSERT_TRUE(result.ok());
  // Five letters and a mark, then one letter and a mark: the loose run gets a paragraph of its own
  // and does not join the next one.
  EXPECT_EQ(result.document->main.Text(0, 8), u"loose\rp\r");
  ASSERT_EQ(result.diagnostics.size(), 1u);
  EXPECT_EQ(result.diagnostics[0].message, "inline w:r outside a paragraph read as a paragraph");
}

TEST(Oddities, ControlCharactersInTextDoNotPassForMarks) {
  auto result = ReadDocxBytes(Docx("<w:p><w:r><w:t>a&#7;&#1;&#2;&#12;&#13;&#10;b&#9;c&#xD800;</w:t></w:r></w:p>"), "in.docx");
  ASSERT_TRUE(result.ok());
  // 7, 1, 2, 12 and the lone surrogate are dropped. 13 and 10 are allowed in XML and become a
  // space each, hence the two spaces, and 9 stays a tab.
  EXPECT_EQ(result.document->main.Text(0, result.document->main.Length()), u"a  b\tc\r");
  // \r is the model's paragraph mark, so a 13 kept from the text would be counted as a second
  // paragraph end.
  EXPECT_EQ(result.document->main.ParagraphEndCount(), 1);
  // What XML does not allow is dropped before parsing, and said.
  ASSERT_EQ(result.diagnostics.size(), 1u);
  EXPECT_EQ(result.diagnostics[0].message,
            "characters that XML does not allow (control characters, lone surrogates) dropped");
}

// Numbers no page or font has are bounded where they are read, as Word bounds them.
TEST(Oddities, SizesBeyondWhatWordAllowsAreBounded) {
  auto result = ReadDocxBytes(
      Docx("<w:p><w:r><w:rPr><w:sz w:val=\"400000\"/><w:szCs w:val=\"-5\"/></w:rPr><w:t>big</w:t></w:r></w:p>"
           "<w:sectPr><w:pgSz w:w=\"2000000000\" w:h=\"-2000000000\"/><w:pgMar w:top=\"2000000000\" "
           "w:bottom=\"-2000000000\" w:left=\"0\" w:right=\"1440\" w:header=\"720\" w:footer=\"720\" "
           "w:gutter=\"2000000000\"/><w:cols w:num=\"3\" w:space=\"-99999\"/></w:sectPr>"),
      "in.docx");
  ASSERT_TRUE(result.ok());
  const engine::model::Story& story = result.document->main;
  // Sizes are in half-points, so 3276 stands for 1638pt; the complex-script size of -5 is raised
  // to 1.
  EXPECT_EQ(story.AttrsAt(0)->props->size, 3276);
  EXPECT_EQ(story.AttrsAt(0)->props->size_cs, 1);
  const auto& section = story.AttrsAt(story.Length() - 1)->mark->para->section;
  // Checked first because the section is dereferenced below.
  ASSERT_TRUE(section);
  // Page sizes are held between 144 and 31680 twips, a tenth of an inch and 22 inches.
  EXPECT_EQ(section->page_width, 31680);
  EXPECT_EQ(section->page_height, 144);
  EXPECT_EQ(section->margin_top, 31680);
  // Margins may be negative, so the lower bound mirrors the upper one instead of stopping at 0 as
  // the column space does.
  EXPECT_EQ(section->margin_bottom, -31680);
  EXPECT_EQ(section->margin_gutter, 31680);
  EXPECT_EQ(section->column_space, 0);
}

// A cycle of basedOn is cut at the style that closes it, and said; chains with an end stay.
TEST(Oddities, StylesInheritingInACycleAreCutWhereTheCycleCloses) {
  auto parts = Parts("<w:p><w:r><w:t>text</w:t></w:r></w:p>",
                     "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                     "relationships/styles\" Target=\"styles.xml\"/>");
  auto style = [](const char* id, const char* based_on) {
    return std::string("<w:style w:type=\"paragraph\" w:styleId=\"") + id + "\"><w:name w:val=\"" + id +
           "\"/><w:basedOn w:val=\"" + based_on + "\"/></w:style>";
  };
  // A, B and C form a ring that C closes, E names itself, D leads into the ring without being part
  // of it, and F names a style that is not defined.
  parts["word/styles.xml"] = std::string("<w:styles ") + kW + ">" + style("A", "B") + style("B", "C") + style("C", "A") +
                             style("D", "A") + style("E", "E") + style("F", "Missing") + "</w:styles>";
  auto result = ReadDocxBytes(Zip(parts), "in.docx");
  ASSERT_TRUE(result.ok());
  const auto& styles = result.document->defs->styles;
  EXPECT_EQ(styles.Find("A")->based_on, "B");
  EXPECT_EQ(styles.Find("B")->based_on, "C");
  // Only the link that closes the ring is removed, so A and B keep theirs and the chain from A
  // ends at C.
  EXPECT_EQ(styles.Find("C")->based_on, std::nullopt);
  EXPECT_EQ(styles.Find("D")->based_on, "A");
  EXPECT_EQ(styles.Find("E")->based_on, std::nullopt);
  // A base that does not exist makes no cycle, so the name is kept as written.
  EXPECT_EQ(styles.Find("F")->based_on, "Missing");
  std::vector<std::string> said;
  for (const auto& d : result.diagnostics) said.push_back(d.message);
  // Comparing the whole list also shows that D and F caused no diagnostic.
  EXPECT_EQ(said, (std::vector<std::string>{"style C inherits from itself through w:basedOn: the cycle is cut there",
                                            "style E inherits from itself through w:basedOn: the cycle is cut there"}));
}

// A relative target starts from the source's folder and one with a leading slash from the root. In
// ../../etc/passwd the first step goes from /word to the root and the second leaves the package,
// which gives an empty name. In /word/./x/../footnotes.xml the x is entered and left again. %20 is
// decoded to a space.
TEST(PartNames, ResolveInsideThePackageOnly) {
  struct {
    const char* source;
    const char* target;
    const char* expected;
  } cases[] = {
      {"/word/document.xml", "styles.xml", "/word/styles.xml"},
      {"/word/document.xml", "media/image%201.png", "/word/media/image 1.png"},
      {"/word/document.xml", "../customXml/item1.xml", "/customXml/item1.xml"},
      {"/word/document.xml", "/word/./x/../footnotes.xml", "/word/footnotes.xml"},
      {"/word/document.xml", "../../etc/passwd", ""},
      {"/", "word/document.xml", "/word/document.xml"},
      {"/", "..", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(engine::ooxml::ResolvePartName(c.source, c.target), c.expected) << c.target;
}

}  // namespace
