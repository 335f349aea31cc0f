// Reads an OpenDocument text into the model and reports what it holds: the program the ODF
// reader benchmark times.
//
//   mirabend_bench_read_odt FILE

#include <cstdio>

#include "engine/odf/odf_reader.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mirabend_bench_read_odt FILE\n");
    return 2;
  }
  auto result = engine::odf::ReadOdf(argv[1]);
  if (!result.ok()) {
    std::fprintf(stderr, "%s\n", result.error->ToString().c_str());
    return 2;
  }
  const auto& story = result.document->main;
  std::printf("%d characters, %d paragraphs, %zu revisions\n", story.Length(), story.ParagraphEndCount(),
              story.RevisionsOverlapping(0, story.Length()).size());
  return 0;
}
