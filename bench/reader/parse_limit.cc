// The parse limit of a .docx: its main part inflated (libzip) and parsed (pugixml), nothing
// else; what no reader of the file can do in less. The whole-run benchmark sets the run beside it.
//
//   mirabend_bench_parse_limit FILE

#include <zip.h>

#include <cstdio>
#include <pugixml.hpp>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mirabend_bench_parse_limit FILE\n");
    return 2;
  }
  int err = 0;
  zip_t* z = zip_open(argv[1], ZIP_RDONLY, &err);
  zip_stat_t st;
  if (!z || zip_stat(z, "word/document.xml", 0, &st) != 0) {
    std::fprintf(stderr, "%s: no word/document.xml\n", argv[1]);
    return 2;
  }
  std::string text(st.size, '\0');
  zip_file_t* f = zip_fopen(z, "word/document.xml", 0);
  const bool read = f && zip_fread(f, text.data(), st.size) == static_cast<zip_int64_t>(st.size);
  if (f) zip_fclose(f);
  zip_close(z);
  pugi::xml_document doc;
  if (!read || !doc.load_buffer_inplace(text.data(), text.size())) {
    std::fprintf(stderr, "%s: word/document.xml does not parse\n", argv[1]);
    return 2;
  }
  std::printf("%zu bytes parsed\n", text.size());
  return 0;
}
