// What the mirabend binary loads: cairo (and the X11 client libraries it brings) only when a run
// draws, as the loader itself reports it (LD_DEBUG=files); and a run that must draw where cairo
// cannot be opened says so in one line and leaves no file.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/command.h"

namespace {

namespace fs = std::filesystem;
using test_support::Quote;

struct Ran {
  int status = -1;
  std::string out, err;
};

// Runs the binary with `env` (assignments) before it and `args` after it, in `dir`.
Ran Mirabend(const fs::path& dir, const std::string& env, const std::string& args) {
  const fs::path err = dir / "err.txt";
  const std::string cmd = "cd " + Quote(dir.string()) + " && " + env + " " +
                          Quote(std::string(MIRABEND_BINARY_DIR) + "/src/app/mirabend") + " " + args + " 2>" +
                          Quote(err.string());
  const test_support::CommandResult run = test_support::RunCommand(cmd);
  std::ifstream e(err);
  Ran r{run.status, run.out, std::string(std::istreambuf_iterator<char>(e), {})};
  fs::remove(err);
  return r;
}

struct Folder {
  fs::path path;
  Folder() : path(fs::path(testing::TempDir()) / ("mirabend_libraries_" + std::to_string(getpid()))) {
    fs::remove_all(path);
    fs::create_directories(path);
    fs::copy_file(fs::path(MIRABEND_SOURCE_DIR) / "examples/services-agreement.docx", path / "source.docx");
  }
  ~Folder() { fs::remove_all(path); }
};

bool LoadsCairo(const std::string& loader_report) {
  return loader_report.find("libcairo.so") != std::string::npos;
}

TEST(Libraries, CairoIsOpenedOnlyWhenARunDraws) {
  struct Case {
    const char* args;
    const char* result;  // the file the run makes, or ""
    bool draws;
  };
  const Case cases[] = {
      {"--version", "", false},
      {"--list source.docx", "", false},
      {"--batch -o result.docx source.docx", "result.docx", false},
      {"--batch -o result.odt source.docx", "result.odt", false},
      {"--batch -o result.pdf source.docx", "result.pdf", true},
  };
  Folder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Ran r = Mirabend(dir.path, "LD_DEBUG=files", c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_NE(r.err.find("libc.so"), std::string::npos) << "the loader did not report";
    EXPECT_EQ(LoadsCairo(r.err), c.draws);
    if (*c.result) {
      EXPECT_GT(fs::file_size(dir.path / c.result), 0u);
    }
  }
}

// A folder first in the library path whose libcairo.so.2 is no library: drawing fails as a
// failed write does, a run that does not draw goes on as ever.
TEST(Libraries, DrawingWithoutCairoIsAnErrorOfOneLine) {
  Folder dir;
  fs::create_directories(dir.path / "lib");
  std::ofstream(dir.path / "lib/libcairo.so.2") << "not a library\n";
  const std::string env = "LD_LIBRARY_PATH=" + Quote((dir.path / "lib").string());

  const Ran pdf = Mirabend(dir.path, env, "--batch -o result.pdf source.docx");
  EXPECT_EQ(pdf.status, 2);
  EXPECT_NE(pdf.err.find("cannot start the PDF: libcairo.so.2 cannot be loaded"), std::string::npos) << pdf.err;
  EXPECT_EQ(std::count(pdf.err.begin(), pdf.err.end(), '\n'), 1) << pdf.err;
  EXPECT_FALSE(fs::exists(dir.path / "result.pdf"));
  for (const auto& entry : fs::directory_iterator(dir.path))  // no temporary file left either
    EXPECT_TRUE(entry.path().filename() == "source.docx" || entry.path().filename() == "lib") << entry.path();

  const Ran docx = Mirabend(dir.path, env, "--batch -o result.docx source.docx");
  EXPECT_EQ(docx.status, 0) << docx.err;
  EXPECT_GT(fs::file_size(dir.path / "result.docx"), 0u);
}

}  // namespace
