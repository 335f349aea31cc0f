/*
 * Runs the atomic file writer against real folders under the system's temp directory and checks
 * both the returned error and what is on disk afterwards. A table of cases drives one
 * parameterized test: its fixture makes an empty folder per case, the body may plant an old file,
 * writes "new", then compares error, content, mode and file count. Plain tests after it cover a
 * very long file name, numbered series of names and the check made ahead of a write, and each
 * makes and removes its own folder.
 */
#include "engine/common/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using engine::WriteStage;

// The one word a test file holds.
std::string WordIn(const fs::path& p) {
  // A missing or empty file gives an empty string, so comparing with a word also proves the file
  // is there.
  std::string word;
  std::ifstream(p) >> word;
  return word;
}

struct Case {
  const char* name;
  bool existing;           // a file "old" is at the target first
  bool replace;            // replace_existing
  const char* target;      // relative to the test folder; "" for no name at all
  std::optional<WriteStage> stage;  // the error's stage, none for success
  const char* reason;      // the error's reason, when there is one and it is fixed
  const char* content;     // what the target holds afterwards, or null for no file
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class AtomicFile : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("mirabend-atomic-" + std::to_string(::getpid()) + "-" + GetParam().name);
    // Process ids are reused, so a run that died earlier may have left a folder of this name, and
    // its files would upset the count at the end.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_P(AtomicFile, WritesWholeOrKeepsWhatWasThere) {
  const Case& c = GetParam();
  // The empty name must stay empty: joined to dir_ it would name the folder itself.
  const std::string path = *c.target ? (dir_ / c.target).string() : std::string();
  // The temporary stream closes at the end of the statement, so "old" is on disk before the write
  // starts.
  if (c.existing) std::ofstream(path, std::ios::binary) << "old";
  // The mode expected below depends on the umask: 0666 without the bits of 022 is 0644. The mask
  // belongs to the whole process, so it is put back before any assertion can leave the test.
  const mode_t mask = ::umask(022);
  auto err = engine::WriteFileAtomically(path, "new", c.replace);
  ::umask(mask);

  ASSERT_EQ(err.has_value(), c.stage.has_value()) << (err ? err->ToString() : "written");
  if (err) {
    EXPECT_EQ(err->stage, *c.stage);
    EXPECT_EQ(err->file, path);
    if (*c.reason) {
      EXPECT_EQ(err->reason, c.reason);
    }
    EXPECT_EQ(err->ToString(), path.empty() ? err->reason : path + ": " + err->reason);
  }
  if (c.content) {
    EXPECT_EQ(WordIn(path), c.content);
  } else if (!path.empty()) {
    EXPECT_FALSE(fs::exists(path));
  }
  if (!err) {
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0644));
  }
  // No temporary file is left behind, whatever happened.
  std::size_t files = 0;
  // A temporary file could lie in any subfolder, hence the recursive walk. The "kept" case still
  // counts one file, the old one.
  for (const auto& e : fs::recursive_directory_iterator(dir_)) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, c.content ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AtomicFile,
    testing::Values(Case{"new_file", false, false, "out.bin", std::nullopt, "", "new"},
                    Case{"kept", true, false, "out.bin", WriteStage::Target, "file exists; not replaced", "old"},
                    Case{"replaced", true, true, "out.bin", std::nullopt, "", "new"},
                    Case{"missing_folder", false, false, "no/such/out.bin", WriteStage::Write, "", nullptr},
                    Case{"no_name", false, false, "", WriteStage::Target, "no file name given", nullptr}),
    [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST(AtomicFileName, ATargetNameNearTheLengthLimitStillWorks) {
  const fs::path dir = fs::temp_directory_path() / ("mirabend-long-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The limit holds for a single path component: 250 + 4 = 254, so a temporary name made by adding
  // two or more bytes to this one would be too long.
  const std::string path = (dir / (std::string(250, 'n') + ".pdf")).string();  // 254 of 255 bytes
  EXPECT_EQ(engine::WriteFileAtomically(path, "new", false), std::nullopt);
  EXPECT_EQ(WordIn(path), "new");
  fs::remove_all(dir);
}

// The first free name of a series is taken; a series that runs out keeps every file it met.
TEST(AtomicFileName, TakesTheFirstFreeNameOfASeries) {
  const fs::path dir = fs::temp_directory_path() / ("mirabend-series-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "r1") << "old1";
  std::ofstream(dir / "r2") << "old2";
  const auto name = [&](int n) { return (dir / ("r" + std::to_string(n))).string(); };
  std::string written;
  // r1 and r2 are taken, so r3 is expected. r0 is free too, so a series counted from 0 would fail
  // here.
  EXPECT_EQ(engine::WriteFileToFreeName(name, "new", written), std::nullopt);
  EXPECT_EQ(written, name(3));
  EXPECT_EQ(WordIn(dir / "r3"), "new");
  // An empty name ends the series: r1 and r2 exist, n = 3 gives "", and the error names r2, the
  // last file met.
  auto err = engine::WriteFileToFreeName([&](int n) { return n <= 2 ? name(n) : std::string(); }, "newer", written);
  ASSERT_TRUE(err.has_value());
  EXPECT_EQ(err->ToString(), name(2) + ": file exists; not replaced");
  EXPECT_EQ(WordIn(dir / "r1"), "old1");
  EXPECT_EQ(WordIn(dir / "r2"), "old2");
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(dir)) files += e.is_regular_file() ? 1 : 0;
  // r1, r2 and the r3 of the first call; the failed call added nothing.
  EXPECT_EQ(files, 3u);
  fs::remove_all(dir);
}

TEST(CheckTarget, RefusesWhatTheWriteWouldRefuse) {
  const fs::path dir = fs::temp_directory_path() / ("mirabend-check-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string taken = (dir / "taken").string();
  std::ofstream(taken) << "x";
  EXPECT_EQ(engine::CheckTarget(taken, false)->stage, WriteStage::Target);
  EXPECT_EQ(engine::CheckTarget(taken, true), std::nullopt);
  EXPECT_EQ(engine::CheckTarget((dir / "free").string(), false), std::nullopt);
  // Permission to replace does not excuse an empty name.
  EXPECT_EQ(engine::CheckTarget("", true)->reason, "no file name given");
  fs::remove_all(dir);
}

}  // namespace
