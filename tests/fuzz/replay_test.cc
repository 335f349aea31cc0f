// The inputs the fuzzers found, replayed through their targets: each must pass now.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "targets.h"

namespace {

namespace fs = std::filesystem;

struct Target {
  const char* folder;
  std::string (*run)(std::string_view);
};

const Target kTargets[] = {
    {"read", fuzz::ReadTarget},
    {"odf_read", fuzz::OdfReadTarget},
    {"layout", fuzz::LayoutTarget},
    {"run", fuzz::RunTarget},
    {"write", fuzz::WriteTarget},
};

TEST(FuzzFindings, EachPassesItsTarget) {
  int replayed = 0;
  for (const Target& t : kTargets) {
    const fs::path dir = fs::path(MIRABEND_SOURCE_DIR) / "tests/fuzz" / t.folder;
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::directory_iterator(dir)) {
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), {});
      EXPECT_EQ(t.run(bytes), "") << entry.path();
      ++replayed;
    }
  }
  if (replayed == 0) GTEST_SKIP() << "no findings kept";
}

// The targets themselves on inputs whose answer is known: a sound document with revisions
// passes every target (read, laid out, run in each mode, written and read back), and bytes
// that do not read are no finding.
TEST(FuzzTargets, PassASoundDocumentAndIgnoreUnreadableBytes) {
  const std::string sound =
      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
      "<w:p><w:r><w:t>Kept </w:t></w:r><w:ins w:id=\"1\" w:author=\"A\" w:date=\"2020-01-01T00:00:00Z\">"
      "<w:r><w:t>added</w:t></w:r></w:ins><w:del w:id=\"2\" w:author=\"B\"><w:r><w:delText> gone</w:delText>"
      "</w:r></w:del></w:p><w:p><w:r><w:t>Second.</w:t></w:r></w:p></w:body></w:document>";
  for (const Target& t : kTargets) {
    EXPECT_EQ(t.run(sound), "") << t.folder;
    EXPECT_EQ(t.run("PK\x03\x04 not a zip"), "") << t.folder;
    EXPECT_EQ(t.run("<w:document"), "") << t.folder;
  }
}

}  // namespace
