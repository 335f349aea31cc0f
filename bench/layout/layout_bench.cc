// Times the layout of a whole document: reads the .docx once, then lays it out from scratch
// --runs times and prints the median (and the page count), so that bench/layout/run.sh can set
// it beside LibreOffice's conversion of the same file to PDF. --jobs N: threads the paragraphs
// are measured on (default: the cores the process may run on).
//
//   mirabend_layout_bench [--runs N] [--jobs N] [--positions] FILE.docx
//
// --positions lays it out as the embedded host does, keeping no lines (pages and positions only).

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
  bool positions = false;
  std::string file;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    else if (a == "--jobs" && i + 1 < argc) engine::SetJobs(std::atoi(argv[++i]));
    else if (a == "--positions") positions = true;
    else file = a;
  }
  if (file.empty()) {
    std::fprintf(stderr, "usage: mirabend_layout_bench [--runs N] [--jobs N] [--positions] FILE.docx\n");
    return 2;
  }
  auto read = engine::ooxml::ReadDocx(file);
  if (!read.ok()) {
    std::fprintf(stderr, "%s\n", read.error ? read.error->ToString().c_str() : (file + ": could not be read").c_str());
    return 1;
  }
  std::vector<double> ms;
  int pages = 0;
  for (int r = 0; r < runs; ++r) {
    // A fresh layout each run: fonts, shaping cache and all.
    auto t0 = std::chrono::steady_clock::now();
    engine::layout::TextLayout layout(engine::layout::TextLayoutOptions{.keep_lines = !positions});
    layout.Rebuild(*read.document);
    pages = layout.PageCount();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  std::printf("pages %d\nlayout median ms %.1f\nlayout min ms %.1f\nlayout max ms %.1f\n", pages, ms[ms.size() / 2],
              ms.front(), ms.back());
  return 0;
}
