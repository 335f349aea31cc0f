#pragma once
// The corpus of real documents (tests/corpus) and its MANIFEST.tsv.

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test_support {

// The corpus folder: tests/corpus, or the MIRABEND_CORPUS_DIR the build was configured with.
std::string CorpusDir();
// A file of the corpus, named as MANIFEST.tsv names it.
std::string CorpusPath(const std::string& file);
// The files MANIFEST.tsv lists, in its order. A missing or empty manifest throws, so that a
// suite over the corpus cannot pass by having no cases.
std::vector<std::string> CorpusFiles();

// The name of a case over a file: the file's letters and digits, '_' for the rest, then the
// case's index (two files may differ only in punctuation).
std::string FileCaseName(const testing::TestParamInfo<std::string>& info);

}  // namespace test_support
