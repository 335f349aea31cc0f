// The working copy lays out like its source: for every corpus document, the page count of a
// whole-story copy made through the accumulator equals the source's.
// Pinned fonts: the metric-compatible substitutes of pinned_fonts.h (others as the system has them).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "accumulator/accumulator.h"
#include "engine/layout/document_layout.h"
#include "engine/layout/pinned_fonts.h"
#include "engine/model/testing/fixture.h"
#include "engine/ooxml/docx_reader.h"
#include "host/embedded/embedded_host.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> CorpusFiles() {
  std::vector<fs::path> out;
  const fs::path dir = MIRABEND_CORPUS_DIR;
  if (!fs::is_directory(dir)) return out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file() && e.path().extension() == ".docx") out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(WorkingCopyLayoutTest, CopyHasTheSourcesPageCount) {
  REQUIRE_PINNED_FONTS();
  const auto files = CorpusFiles();
  if (files.empty()) GTEST_SKIP() << "no corpus at " << MIRABEND_CORPUS_DIR;
  int compared = 0;
  for (const auto& f : files) {
    auto read = engine::ooxml::ReadDocx(f.string());
    if (!read.ok()) continue;  // the reader's own suites cover unreadable files
    host::embedded::EmbeddedHost wp({.layout = [] { return engine::layout::MakeTextLayout(); }});
    wp.Open(std::move(*read.document), f.string());
    host::Application app = wp.Application();
    const std::int32_t source_pages = app.Selection().Information(host::wdNumberOfPagesInDocument);
    accumulator::Refs refs{app, app.Documents(), app.NormalTemplate().AutoTextEntries()};
    accumulator::CreateWorkingCopy(refs);
    ASSERT_NE(app.ActiveDocument().FullName(), f.string()) << f;
    EXPECT_EQ(app.Selection().Information(host::wdNumberOfPagesInDocument), source_pages) << f;
    // Footnotes take room on their pages: the copy must carry them to lay out alike.
    EXPECT_EQ(wp.ActiveModel().footnotes.size(), wp.Model(f.filename().string()).footnotes.size()) << f;
    ++compared;
  }
  EXPECT_GT(compared, 100);
}

// The working copy is a new document: it has the source's fonts through the Normal template,
// which carries the source's definitions, and so its pages.
TEST(WorkingCopyLayoutTest, CopyLaysOutWithTheSourcesEmbeddedFonts) {
  REQUIRE_PINNED_FONTS();
  REQUIRE_FONT_FILE(layout_test::kDejaVuSans);
  auto doc_with = [](bool embedded) {
    std::string notation;
    for (int i = 0; i < 60; ++i)
      notation += "The committee reviews every amendment that was tracked in the draft, and the editor writes a "
                  "short note for each change so that the reader finds it on the right page.¶";
    engine::model::Document doc = engine::model::ParseFixture(notation);
    auto& defs = doc.MutableDefs();
    defs.styles.default_rpr.fonts.ascii = "Calibri";
    defs.styles.default_rpr.size = 22;
    if (embedded)
      defs.embedded_fonts = {{"Calibri", false, false,
                              std::make_shared<const std::string>(layout_test::FontFileBytes(layout_test::kDejaVuSans))}};
    return doc;
  };
  auto pages = [](engine::model::Document doc, bool copy) {
    host::embedded::EmbeddedHost wp({.layout = [] { return engine::layout::MakeTextLayout(); }});
    wp.Open(std::move(doc), "source.docx");
    host::Application app = wp.Application();
    if (copy) {
      accumulator::Refs refs{app, app.Documents(), app.NormalTemplate().AutoTextEntries()};
      accumulator::CreateWorkingCopy(refs);
      EXPECT_NE(app.ActiveDocument().FullName(), "source.docx");
    }
    return app.Selection().Information(host::wdNumberOfPagesInDocument);
  };
  const std::int32_t source = pages(doc_with(true), false);
  EXPECT_NE(source, pages(doc_with(false), false)) << "the text should fill more pages in the wider font";
  EXPECT_EQ(pages(doc_with(true), true), source);
}

}  // namespace
