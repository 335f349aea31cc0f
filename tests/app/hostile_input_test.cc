// Hostile and broken input through the mirabend program: for each, the exit status, the one
// line on standard error (prefixed "mirabend: ", naming the file), the peak memory of the run
// under a stated bound, and the folder left holding the source and the result only. One small
// fixture a case, made here.

#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "engine/ooxml/docx_builder.h"
#include "support/measured_process.h"

namespace {

namespace fs = std::filesystem;
using test_support::Finished;
using test_support::ScratchDir;

using test_docx::OneInsertion;

// The styles part has to be announced in two places besides being stored: the relationship handed
// to Parts and an Override in the content types. All three must agree on the name word/styles.xml.
std::map<std::string, std::string> WithStyles(const std::string& body, const std::string& styles) {
  auto parts = test_docx::Parts(body, "<Relationship Id=\"rIdS\" Type=\"http://schemas.openxmlformats.org/"
                                      "officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>");
  std::string& types = parts["[Content_Types].xml"];
  // The Override goes in just before the closing tag. Were that tag absent, rfind would give npos
  // and insert would throw.
  types.insert(types.rfind("</Types>"), "<Override PartName=\"/word/styles.xml\" ContentType=\"application/"
                                        "vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>");
  parts["word/styles.xml"] = "<?xml version=\"1.0\"?><w:styles " + std::string(test_docx::kW) + ">" + styles + "</w:styles>";
  return parts;
}

// Letters from a fixed pseudo-random sequence: text that deflate cannot squeeze much.
std::string Letters(std::size_t n, std::uint64_t seed) {
  std::string s(n, 'a');
  for (char& c : s) {
    // A xorshift step: the three shifts never turn a nonzero seed into zero. A seed of zero would
    // stay zero and yield only the letter a, so callers must pass another value.
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    c = static_cast<char>('a' + seed % 26);
  }
  return s;
}

// A main part of `mb` megabytes that deflates about 400 times: long runs of one letter, each
// broken by a letter from the sequence.
std::string InflatingBody(std::size_t mb) {
  const std::string letters = Letters(1 << 16, 7);
  std::string body;
  body.reserve(mb << 20);
  // One paragraph is 634 bytes: 15 of opening tags, 600 x, one letter and 18 of closing tags. For
  // 96 MB the loop runs 158,775 times, so the index wraps round the 65,536 letters. The size is
  // tested before each append, so the body may end slightly over the target.
  for (std::size_t i = 0; body.size() < (mb << 20); ++i)
    body += "<w:p><w:r><w:t>" + std::string(600, 'x') + letters[i % letters.size()] + "</w:t></w:r></w:p>";
  return OneInsertion() + body;
}

// What is wrong with the styles of `xml`: an empty or repeated id, or a basedOn chain that
// comes back to a style it has passed; "" when nothing.
std::string StyleFaults(const std::string& xml) {
  pugi::xml_document doc;
  if (!doc.load_string(xml.c_str())) return "styles part does not parse";
  std::map<std::string, std::string> based_on;
  // pugixml knows nothing of namespaces and matches the literal name, so a part written with a
  // prefix other than w: would seem to hold no styles.
  for (pugi::xml_node s : doc.document_element().children("w:style")) {
    const std::string id = s.attribute("w:styleId").value();
    if (id.empty()) return "a style without an id";
    if (based_on.count(id)) return "style id " + id + " twice";
    // pugixml answers a missing basedOn with an empty string, which marks the end of a chain in
    // the walk below.
    based_on[id] = s.child("w:basedOn").attribute("w:val").value();
  }
  for (const auto& [id, parent] : based_on) {
    // For A based on B and B based on A, the walk from A starts with seen = {A}, adds B, then
    // fails to add A again and reports the cycle. A style based on itself fails at the first step.
    // A parent that no style defines ends the walk, and the count test keeps such a parent from
    // being added to the map during the iteration.
    std::set<std::string> seen{id};
    for (std::string at = parent; !at.empty(); at = based_on.count(at) ? based_on[at] : "")
      if (!seen.insert(at).second) return "styles inherit in a cycle through " + id;
  }
  return "";
}

mode_t ModeOf(const fs::path& p) {
  struct stat st {};
  // The mask drops the file type and keeps the permission, set-id and sticky bits. A missing file
  // gives 0, which no expected mode equals, so the check reports it.
  return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// One run of the program and all that must hold after it. The rows of kCases fill the fields by
// position, so the order of the fields matters.
struct Case {
  const char* name;
  // Makes the fixture in the folder; returns the program's arguments after the binary.
  std::function<std::vector<std::string>(const fs::path& dir)> setup;
  int status;
  // Expected in the one line on standard error (with status 0 there is none).
  const char* message;
  long peak_mb;  // bound on the run's peak memory
  // What the folder holds afterwards, sorted.
  std::vector<std::string> left;
  // A further check on the folder afterwards; "" when it holds.
  std::function<std::string(const fs::path& dir)> check = nullptr;
  // With 022 a file asked for as 0666 comes out as 0644; the cases on modes set 027 instead.
  mode_t umask = 022;
  // Why the case waits for its mend; empty when it runs.
  const char* pending = "";
};

std::vector<std::string> Batch(std::vector<std::string> args) {
  args.insert(args.begin(), "--batch");
  return args;
}

const Case kCases[] = {
    {"InflatedBytesOverTheBudget",
     [](const fs::path& d) {
       // 96 MB of XML packs into a small archive, so the size of the file on disk gives no hint of
       // it. The run must be refused with status 2 while its peak stays under 300 MB.
       test_support::WriteWholeFile(d / "bomb.docx", test_docx::Zip(test_docx::Parts(InflatingBody(96))));
       return Batch({"bomb.docx"});
     },
     2, "bomb.docx: ", 300, {"bomb.docx"}, nullptr},
    {"LongWordDrawnAsPdf",
     [](const fs::path& d) {
       // 4,194,304 letters in a single run without a space, so line layout finds no gap between
       // words to break at.
       const std::string word = "<w:p><w:r><w:t>" + Letters(4 << 20, 11) + "</w:t></w:r></w:p>";
       test_support::WriteWholeFile(d / "word.docx", test_docx::Zip(test_docx::Parts(OneInsertion() + word)));
       return Batch({"--element", "pages", "-o", "word.pdf", "word.docx"});
     },
     0, "", 250, {"word.docx", "word.pdf"}},
    {"ListOfADevice", [](const fs::path&) { return std::vector<std::string>{"--list", "/dev/zero"}; }, 2,
     "mirabend: /dev/zero: not a regular file", 200, {}},
    {"RunOnADevice", [](const fs::path&) { return Batch({"/dev/zero"}); }, 2, "mirabend: /dev/zero: not a regular file",
     200, {}},
    {"RunOnAFifo",
     [](const fs::path& d) {
       ::mkfifo((d / "pipe.docx").c_str(), 0600);
       // Opening a FIFO for reading normally blocks until a writer comes, and none does here. A
       // program that opened it that way before looking at the file type would hang until the
       // timeout.
       return Batch({"pipe.docx"});
     },
     2, "pipe.docx: not a regular file", 200, {"pipe.docx"}},
    {"PageGeometryNearTheIntegerLimit",
     [](const fs::path& d) {
       // This is 647 below the largest signed 32-bit value, so adding two such margins,
       // 4,294,966,000, overflows that type. The bottom margin is negative to try the other end of
       // the range.
       const std::string big = "2147483000";
       const std::string sect = "<w:sectPr><w:pgSz w:w=\"2147483647\" w:h=\"2147483647\"/><w:pgMar w:top=\"" + big +
                                "\" w:right=\"" + big + "\" w:bottom=\"-" + big + "\" w:left=\"" + big +
                                "\" w:header=\"" + big + "\" w:footer=\"" + big + "\" w:gutter=\"" + big +
                                "\"/><w:cols w:num=\"3\" w:space=\"" + big + "\"/></w:sectPr>";
       test_support::WriteWholeFile(d / "geometry.docx", test_docx::Docx(OneInsertion() + sect));
       return Batch({"geometry.docx"});
     },
     0, "", 300, {"geometry - revisions.docx", "geometry.docx"}},
    {"DocxResultTakesTheUmasksMode",
     [](const fs::path& d) {
       test_support::WriteWholeFile(d / "a.docx", test_docx::Docx(OneInsertion()));
       return Batch({"a.docx"});
     },
     0, "", 300, {"a - revisions.docx", "a.docx"},
     [](const fs::path& d) {
       // 0666 under the umask 027 gives 0640. A result that kept the 0600 of a private temporary
       // file would fail here. The message prints the mode in decimal, so 0600 would read as 384.
       const mode_t m = ModeOf(d / "a - revisions.docx");
       return m == 0640 ? "" : "mode " + std::to_string(m) + ", not 0640";
     },
     027},
    {"PdfResultTakesTheUmasksMode",
     [](const fs::path& d) {
       test_support::WriteWholeFile(d / "a.docx", test_docx::Docx(OneInsertion()));
       return Batch({"-o", "a.pdf", "a.docx"});
     },
     0, "", 300, {"a.docx", "a.pdf"},
     [](const fs::path& d) {
       // The PDF is held to the same rule as the .docx result above: 0666 without the bits of 027
       // is 0640.
       const mode_t m = ModeOf(d / "a.pdf");
       return m == 0640 ? "" : "mode " + std::to_string(m) + ", not 0640";
     },
     027},
    {"StylesInheritingInACycle",
     [](const fs::path& d) {
       // Three faults in one part: A and B inherit from each other, C inherits from itself, and a
       // character style has an empty id.
       const std::string styles =
           "<w:style w:type=\"paragraph\" w:styleId=\"A\"><w:name w:val=\"Alpha\"/><w:basedOn w:val=\"B\"/>"
           "<w:rPr><w:b/></w:rPr></w:style>"
           "<w:style w:type=\"paragraph\" w:styleId=\"B\"><w:name w:val=\"Beta\"/><w:basedOn w:val=\"A\"/></w:style>"
           "<w:style w:type=\"paragraph\" w:styleId=\"C\"><w:name w:val=\"Gamma\"/><w:basedOn w:val=\"C\"/></w:style>"
           "<w:style w:type=\"character\" w:styleId=\"\"><w:name w:val=\"\"/></w:style>";
       // The paragraphs use A and C, so both cycles are reached from the text. The second
       // paragraph is opened here with its own properties, so substr(5) cuts the five characters
       // of the opening <w:p> from the insertion.
       const std::string body = "<w:p><w:pPr><w:pStyle w:val=\"A\"/></w:pPr><w:r><w:t>styled</w:t></w:r></w:p>" +
                                std::string("<w:p><w:pPr><w:pStyle w:val=\"C\"/></w:pPr>") + OneInsertion().substr(5);
       test_support::WriteWholeFile(d / "cycle.docx", test_docx::Zip(WithStyles(body, styles)));
       return Batch({"cycle.docx"});
     },
     0, "", 300, {"cycle - revisions.docx", "cycle.docx"},
     [](const fs::path& d) {
       // The source's faults must not be carried over: the styles are read back from the result,
       // and StyleFaults has to find none.
       return StyleFaults(test_docx::ReadZipEntry((d / "cycle - revisions.docx").string(), "word/styles.xml"));
     }},
    {"FontSizeOfTwoHundredThousandPoints",
     [](const fs::path& d) {
       // w:sz counts half-points, so 400000 is 200,000 points.
       test_support::WriteWholeFile(d / "big.docx", test_docx::Docx(OneInsertion("<w:rPr><w:sz w:val=\"400000\"/></w:rPr>")));
       return Batch({"-o", "big.pdf", "big.docx"});
     },
     0, "", 400, {"big.docx", "big.pdf"}},
    {"NewlineInTheFileName",
     [](const fs::path& d) {
       // The raw newline is in the name on disk, while the message must show it as a backslash and
       // an n. Printed raw, it would break the rule of one line on standard error.
       test_support::WriteWholeFile(d / "two\nlines.docx", "not a zip");
       return Batch({"two\nlines.docx"});
     },
     2, "mirabend: two\\nlines.docx: not a zip file", 200, {"two\nlines.docx"}},
    {"ListOfABrokenFile",
     [](const fs::path& d) {
       test_support::WriteWholeFile(d / "text.docx", "not a zip");
       return std::vector<std::string>{"--list", "text.docx"};
     },
     2, "mirabend: text.docx: not a zip file", 200, {"text.docx"}},
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class HostileInput : public testing::TestWithParam<Case> {};

TEST_P(HostileInput, EndsCleanlyWithinItsMemory) {
  const Case& c = GetParam();
  // A case with a reason in pending is skipped unless MIRABEND_RUN_PENDING is set, to whatever
  // value.
  if (*c.pending != '\0' && std::getenv("MIRABEND_RUN_PENDING") == nullptr) GTEST_SKIP() << "waits for its mend: " << c.pending;
  ScratchDir dir("mirabend-hostile");
  // The setup must come before the run, as it writes the fixture and returns the arguments. Those
  // name files relative to the folder, which is why the run gets it as its working directory.
  std::vector<std::string> argv = c.setup(dir.path());
  argv.insert(argv.begin(), test_support::MirabendBinary().string());
  const Finished r = test_support::RunMeasured(argv, {.cwd = dir.path(), .umask = c.umask, .timeout_seconds = 60});

  EXPECT_FALSE(r.timed_out) << "the run did not end";
  EXPECT_EQ(r.signal, 0) << r.err;
  EXPECT_EQ(r.status, c.status) << r.err;
  if (c.status == 0) {
    EXPECT_EQ(r.err, "");
  } else {
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // rfind with position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(r.err.rfind("mirabend: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // The measured peak is in kilobytes and the bound in megabytes: 300 stands for 307,200.
  EXPECT_LE(r.peak_rss_kb, c.peak_mb * 1024) << "peak memory " << r.peak_rss_kb / 1024 << " MB";
  // Names are compared as whole lists, so a leftover temporary file fails the case just as a
  // missing result does.
  EXPECT_EQ(dir.Names(), c.left);
  if (c.check) {
    EXPECT_EQ(c.check(dir.path()), "");
  }
  std::printf("[ peak     ] %s: %ld MB (bound %ld MB)\n", c.name, r.peak_rss_kb / 1024, c.peak_mb);
}

// The case name becomes the last part of the test name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Faults, HostileInput, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
