// Times the layout of a whole document: reads the .docx once, then lays it out from scratch
// --runs times and prints the median (and the page count), so that bench/layout/run.sh can set
// it beside LibreOffice's conversion of the same file to PDF. --jobs N: threads the paragraphs
// are measured on (default: the cores the process may run on). --host: the layout as the
// embedded host makes it (no lines kept, paragraphs measured a stretch at a time). --lines OUT:
// writes every line (start, end, page) of the last run to OUT, to compare two builds' breaks. It
// prints the paragraphs measured too (each once: more would be measuring done twice).
//
//   mirabend_layout_bench [--runs N] [--jobs N] [--host] [--lines OUT] FILE.docx

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/common/jobs.h"
#include "engine/layout/text_layout.h"
#include "engine/ooxml/docx_reader.h"

int main(int argc, char** argv) {
  int runs = 5;
  bool host = false;
  std::string file, lines_out;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    else if (a == "--jobs" && i + 1 < argc) engine::SetJobs(std::atoi(argv[++i]));
    else if (a == "--host") host = true;
    else if (a == "--lines" && i + 1 < argc) lines_out = argv[++i];
    else file = a;
  }
  if (file.empty()) {
    std::fprintf(stderr, "usage: mirabend_layout_bench [--runs N] [--jobs N] [--host] [--lines OUT] FILE.docx\n");
    return 2;
  }
  auto read = engine::ooxml::ReadDocx(file);
  if (!read.ok()) {
    std::fprintf(stderr, "%s\n", read.error ? read.error->ToString().c_str() : (file + ": could not be read").c_str());
    return 1;
  }
  std::vector<double> ms;
  int pages = 0, measured = 0;
  for (int r = 0; r < runs; ++r) {
    // A fresh layout each run: fonts, shaping cache and all.
    auto t0 = std::chrono::steady_clock::now();
    engine::layout::TextLayout layout(engine::layout::TextLayoutOptions{.keep_lines = !host});
    layout.Rebuild(*read.document);
    pages = layout.PageCount();
    measured = layout.ParagraphsMeasured();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    if (r + 1 == runs && !lines_out.empty()) {
      std::FILE* out = std::fopen(lines_out.c_str(), "w");
      if (!out) {
        std::fprintf(stderr, "%s: could not be written\n", lines_out.c_str());
        return 1;
      }
      for (const auto& line : layout.Lines())
        std::fprintf(out, "%d %d %d\n", line.source.start, line.source.end, line.page);
      std::fclose(out);
    }
  }
  std::sort(ms.begin(), ms.end());
  std::printf("paragraphs measured %d\n", measured);
  std::printf("pages %d\nlayout median ms %.1f\nlayout min ms %.1f\nlayout max ms %.1f\n", pages, ms[ms.size() / 2],
              ms.front(), ms.back());
  return 0;
}
