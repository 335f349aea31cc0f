// Builds the example document from its fixture (the notation of engine/model/testing/fixture.h): a
// services agreement over several pages, revised by two authors. Usage:
//   mirabend-make-example services-agreement.fixture services-agreement.docx

#include <fstream>
#include <iostream>
#include <sstream>

#include "engine/model/document.h"
#include "engine/model/testing/fixture.h"
#include "engine/ooxml/docx_writer.h"

namespace {

using namespace engine::model;

// The look of a plain modern document: Calibri 11 pt, a little space after each paragraph,
// A4 paper with 2.5 cm margins.
void SetLook(Document& doc) {
  Definitions& defs = doc.MutableDefs();
  defs.styles.default_rpr.fonts.ascii = "Calibri";
  defs.styles.default_rpr.fonts.h_ansi = "Calibri";
  defs.styles.default_rpr.fonts.cs = "Calibri";
  defs.styles.default_rpr.size = 22;
  defs.styles.default_rpr.size_cs = 22;
  defs.styles.default_rpr.lang = "en-GB";
  defs.styles.default_ppr.spacing.after = 160;
  defs.styles.default_ppr.spacing.line = 259;
  defs.styles.default_ppr.spacing.line_rule = LineRule::Auto;
  Style normal;
  normal.id = "Normal";
  normal.name = "Normal";
  normal.type = StyleType::Paragraph;
  normal.is_default = true;
  defs.styles.styles[normal.id] = normal;
  defs.settings.default_tab_stop = 720;

  // The last section's page setup stands on the final paragraph mark.
  auto section = std::make_shared<SectionProps>();
  section->page_width = 11906;
  section->page_height = 16838;
  section->margin_top = section->margin_bottom = 1417;
  section->margin_left = section->margin_right = 1417;
  const Pos final_mark = doc.main.Length() - 1;
  doc.main.MapAttrs(final_mark, final_mark + 1, [&](const AttrPtr& old) {
    auto a = std::make_shared<Attributes>(*old);
    auto mark = std::make_shared<MarkProps>(old->mark ? *old->mark : MarkProps{});
    auto para = std::make_shared<ParaProps>(mark->para ? *mark->para : ParaProps{});
    para->section = section;
    mark->para = para;
    a->mark = mark;
    return AttrPtr(a);
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: mirabend-make-example FIXTURE OUT.docx\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "mirabend-make-example: " << argv[1] << ": cannot be read\n";
    return 2;
  }
  std::stringstream text;
  text << in.rdbuf();
  Document doc;
  try {
    doc = ParseFixture(text.str());
  } catch (const std::exception& e) {
    std::cerr << "mirabend-make-example: " << argv[1] << ": " << e.what() << '\n';
    return 2;
  }
  SetLook(doc);
  engine::ooxml::WriteOptions options;
  options.replace_existing = true;
  options.now = DateTime{2025, 3, 6, 9, 0, 0};
  if (auto e = engine::ooxml::WriteDocx(doc, argv[2], options)) {
    std::cerr << "mirabend-make-example: " << e->ToString() << '\n';
    return 2;
  }
  return 0;
}
