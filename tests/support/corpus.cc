/*
 * Finds the corpus folder, reads the file names from the first column of its manifest and makes
 * test case names from them.
 */
#include "support/corpus.h"

#include <cctype>
#include <fstream>
#include <stdexcept>

namespace test_support {

std::string CorpusDir() { return MIRABEND_CORPUS_DIR; }

std::string CorpusPath(const std::string& file) { return CorpusDir() + "/" + file; }

std::vector<std::string> CorpusFiles() {
  const std::string path = CorpusPath("MANIFEST.tsv");
  std::ifstream manifest(path);
  if (!manifest) throw std::runtime_error(path + ": cannot be read");
  std::vector<std::string> out;
  std::string line;
  std::getline(manifest, line);  // header
  while (std::getline(manifest, line)) {
    // Without a tab, find gives npos and the whole line is the name.
    std::string file = line.substr(0, line.find('\t'));
    if (!file.empty()) out.push_back(file);
  }
  if (out.empty()) throw std::runtime_error(path + ": lists no files");
  return out;
}

std::string FileCaseName(const testing::TestParamInfo<std::string>& info) {
  std::string s;
  // The cast is needed because isalnum is undefined for negative values, which bytes outside ASCII
  // can be.
  for (char c : info.param) s += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return s + "_" + std::to_string(info.index);
}

}  // namespace test_support
