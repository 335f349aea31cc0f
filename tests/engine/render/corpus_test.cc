// Real multi-page documents (the corpus, and the example) drawn to PDF: every page reads back as laid out, in embedded fonts,
// on the section's paper.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/layout/text_layout.h"
#include "engine/ooxml/docx_reader.h"
#include "engine/render/pdf_tools.h"
#include "engine/render/pdf_writer.h"

namespace {

using namespace render_test;
namespace model = engine::model;
namespace layout = engine::layout;
namespace render = engine::render;

// The parameter is a document path, either absolute or relative to the corpus folder; the two
// suites below feed it one kind each.
class CorpusPdf : public testing::TestWithParam<const char*> {};

// The paper of the section the story's final mark ends.
std::pair<double, double> LastSectionPaper(const model::Document& doc) {
  // The position before Length() holds the final mark, so the story must not be empty.
  const model::Attributes& a = *doc.main.AttrsAt(doc.main.Length() - 1);
  model::SectionProps def;
  // A missing mark, paragraph or section falls back to the default section properties, so a
  // document that states no paper is held to the model's default size.
  const model::SectionProps& s = (a.mark && a.mark->para && a.mark->para->section) ? *a.mark->para->section : def;
  // Twips to points, 20 to one: a width of 12240 gives 612.
  return {s.page_width / 20.0, s.page_height / 20.0};
}

TEST_P(CorpusPdf, PagesReadBackAsLaidOut) {
  std::string param = GetParam();
  // A leading slash means the path is used as it stands; otherwise the corpus folder is put in
  // front.
  std::string path = param[0] == '/' ? param : std::string(MIRABEND_CORPUS_DIR) + "/" + param;
  ASSERT_TRUE(std::filesystem::exists(path)) << path;
  engine::ooxml::ReadResult read = engine::ooxml::ReadDocx(path);
  ASSERT_TRUE(read.ok()) << read.error->ToString();
  const model::Document& doc = *read.document;
  // Glyphs are needed for the comparison as well as for drawing: LayoutPageTexts reads a run
  // without glyphs as a mere space.
  layout::TextLayout lay({.glyphs = true});
  lay.Rebuild(doc);
  ASSERT_GT(lay.Pages().size(), 1u) << "a multi-page document is wanted here";

  std::string name = std::filesystem::path(GetParam()).stem().string();
  std::string pdf = TestDir("corpus-" + name) + "/out.pdf";
  if (auto e = render::WritePdf(doc, lay.Pages(), {}, pdf)) FAIL() << e->ToString();

  std::vector<std::string> got = PdfPageTexts(pdf);
  std::vector<std::string> want = LayoutPageTexts(lay.Pages());
  // Stops the test here on a mismatch, because the loop indexes both lists by the same i.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i], want[i]) << "page " << i + 1;
    if (got[i] != want[i]) {
      // One word a line, for a diff of the two readings.
      auto words = [](std::string s) {
        for (char& c : s)
          if (c == ' ') c = '\n';
        return s + "\n";
      };
      // Page 1 leaves page1.pdf.txt and page1.layout.txt beside out.pdf, so a failure can be
      // studied after the run.
      std::string base = std::filesystem::path(pdf).parent_path() / ("page" + std::to_string(i + 1));
      std::ofstream(base + ".pdf.txt") << words(got[i]);
      std::ofstream(base + ".layout.txt") << words(want[i]);
    }
  }

  for (const PdfFont& f : PdfFonts(pdf)) {
    EXPECT_TRUE(f.embedded) << f.name;
    EXPECT_TRUE(f.subset) << f.name;
  }
  std::vector<PageSize> sizes = PdfPageSizes(pdf);
  ASSERT_EQ(sizes.size(), lay.Pages().size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    EXPECT_NEAR(sizes[i].width_pt, lay.Pages()[i].width / 20.0, 0.5) << "page " << i + 1;
    EXPECT_NEAR(sizes[i].height_pt, lay.Pages()[i].height / 20.0, 0.5) << "page " << i + 1;
  }
  // The loop above compares the PDF with the layout only; this ties the last page to the
  // document's own section, which catches a layout that chose the wrong paper.
  auto [w, h] = LastSectionPaper(doc);
  EXPECT_NEAR(sizes.back().width_pt, w, 0.5);
  EXPECT_NEAR(sizes.back().height_pt, h, 0.5);
}

INSTANTIATE_TEST_SUITE_P(Example, CorpusPdf, testing::Values(MIRABEND_SOURCE_DIR "/examples/services-agreement.docx"),
                         [](const testing::TestParamInfo<const char*>&) { return std::string("services_agreement"); });

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusPdf,
                         testing::Values("Open-Xml-PowerTools/Source1.docx",
                                         "Open-Xml-PowerTools/RP052-Deleted-Para-Mark.docx",
                                         "Open-Xml-PowerTools/RA001-Tracked-Revisions-01.docx",
                                         "Open-Xml-PowerTools/HC031-Complicated-Document.docx",
                                         "docx4j/sample-docx.docx",
                                         // Right-to-left text (RP051-Arabic.docx) is left out: pdftotext -raw
                                         // reads its glyphs one by one, whatever the order in the PDF.
                                         "Open-XML-SDK/Document.docx"),
                         [](const testing::TestParamInfo<const char*>& i) {
                           // Test names cannot hold dashes, so RP052-Deleted-Para-Mark becomes
                           // RP052_Deleted_Para_Mark. Two files whose stems differ only in
                           // punctuation would clash.
                           std::string n = std::filesystem::path(i.param).stem().string();
                           for (char& c : n)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

}  // namespace
