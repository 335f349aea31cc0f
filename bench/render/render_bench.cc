// Times drawing a document to PDF: reads the .docx once, lays it out with glyph runs once per
// run, draws it to PDF, and prints the medians of both steps (and the page count and PDF size),
// so that bench/render/run.sh can set them beside LibreOffice's conversion of the same file.
//
//   mirabend_render_bench [--runs N] FILE.docx OUT.pdf

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/layout/text_layout.h"
#include "engine/ooxml/docx_reader.h"
#include "engine/render/pdf_writer.h"

int main(int argc, char** argv) {
  int runs = 5;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    else files.push_back(a);
  }
  if (files.size() != 2) {
    std::fprintf(stderr, "usage: mirabend_render_bench [--runs N] FILE.docx OUT.pdf\n");
    return 2;
  }
  auto read = engine::ooxml::ReadDocx(files[0]);
  if (!read.ok()) {
    std::fprintf(stderr, "%s\n", read.error ? read.error->ToString().c_str() : (files[0] + ": could not be read").c_str());
    return 1;
  }
  std::vector<double> layout_ms, draw_ms;
  std::size_t pages = 0;
  for (int r = 0; r < runs; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    engine::layout::TextLayout layout({.glyphs = true});
    layout.Rebuild(*read.document);
    auto t1 = std::chrono::steady_clock::now();
    if (auto e = engine::render::WritePdf(*read.document, layout.Pages(), {}, files[1])) {
      std::fprintf(stderr, "%s\n", e->ToString().c_str());
      return 1;
    }
    auto t2 = std::chrono::steady_clock::now();
    pages = layout.Pages().size();
    layout_ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    draw_ms.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  std::sort(layout_ms.begin(), layout_ms.end());
  std::sort(draw_ms.begin(), draw_ms.end());
  std::printf("pages %zu\npdf bytes %ju\nlayout with glyphs median ms %.1f\ndraw median ms %.1f\ntotal median ms %.1f\n",
              pages, static_cast<std::uintmax_t>(std::filesystem::file_size(files[1])), layout_ms[layout_ms.size() / 2],
              draw_ms[draw_ms.size() / 2], layout_ms[layout_ms.size() / 2] + draw_ms[draw_ms.size() / 2]);
  return 0;
}
