// Reads a .docx into the model and writes it again: the program the writer benchmark times.
//
//   mirabend_bench_write IN OUT     read IN, write OUT (replacing it)
//   mirabend_bench_write IN         read IN only, the baseline that run.sh subtracts

#include <chrono>
#include <cstdio>

#include "engine/ooxml/docx_reader.h"
#include "engine/ooxml/docx_writer.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: mirabend_bench_write IN [OUT]\n");
    return 2;
  }
  auto result = engine::ooxml::ReadDocx(argv[1]);
  if (!result.ok()) {
    std::fprintf(stderr, "%s\n", result.error->ToString().c_str());
    return 2;
  }
  if (argc == 2) return 0;
  engine::ooxml::WriteOptions options;
  options.replace_existing = true;
  auto start = std::chrono::steady_clock::now();
  if (auto error = engine::ooxml::WriteDocx(*result.document, argv[2], options)) {
    std::fprintf(stderr, "%s\n", error->ToString().c_str());
    return 2;
  }
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr, "written in %.1f ms\n", ms);
  return 0;
}
