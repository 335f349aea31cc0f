// The result file under pressure, through the mirabend program: many runs on one source at once
// each keep a result of their own; a run interrupted while it writes leaves no temporary file;
// a run removes its own temporaries that a killed run left long ago, and no others.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/ooxml/docx_builder.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using test_support::Finished;
using test_support::ScratchDir;

const char kOneInsertion[] =
    "<w:p><w:r><w:t xml:space=\"preserve\">Before </w:t></w:r>"
    "<w:ins w:id=\"1\" w:author=\"Ann\" w:date=\"2024-01-02T03:04:05Z\"><w:r><w:t>inserted</w:t></w:r></w:ins></w:p>";

// About `pages` pages of body text, an insertion on each.
std::string LongDocument(int pages) {
  std::string body;
  const std::string sentence = "The supplier shall provide notice within thirty days of any change to the terms. ";
  for (int p = 0; p < pages; ++p) {
    for (int k = 0; k < 6; ++k) {
      body += "<w:p><w:r><w:t xml:space=\"preserve\">";
      for (int s = 0; s < 6; ++s) body += sentence;
      body += "</w:t></w:r>";
      if (k == 3)
        body += "<w:ins w:id=\"" + std::to_string(p + 1) +
                "\" w:author=\"Ann\" w:date=\"2024-01-02T03:04:05Z\"><w:r><w:t>added</w:t></w:r></w:ins>";
      body += "</w:p>";
    }
  }
  return test_docx::Docx(body);
}

// Until its mend, a case is skipped unless MIRABEND_RUN_PENDING is set.
#define PENDING(why) \
  if (std::getenv("MIRABEND_RUN_PENDING") == nullptr) GTEST_SKIP() << "waits for its mend: " << (why)

std::vector<std::string> Hidden(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().front() == '.') names.push_back(e.path().filename().string());
  return names;
}

TEST(ResultSafety, SixteenRunsAtOnceOnOneSourceKeepSixteenResults) {
  PENDING("the next free name is taken atomically");
  ScratchDir dir("mirabend-concurrent");
  test_support::WriteWholeFile(dir.path() / "a.docx", test_docx::Docx(kOneInsertion));
  constexpr int kRuns = 16;
  std::vector<pid_t> pids;
  for (int i = 0; i < kRuns; ++i) {
    const std::string n = std::to_string(i);
    pids.push_back(test_support::StartProcess({test_support::MirabendBinary().string(), "--batch", "a.docx"}, dir.path(),
                                              dir.path() / (".out" + n), dir.path() / (".err" + n)));
    ASSERT_GT(pids.back(), 0);
  }
  std::set<std::string> results;
  for (int i = 0; i < kRuns; ++i) {
    const Finished f = test_support::WaitProcess(pids[i]);
    const std::string n = std::to_string(i);
    const std::string out = test_support::ReadWholeFile(dir.path() / (".out" + n));
    const std::string err = test_support::ReadWholeFile(dir.path() / (".err" + n));
    fs::remove(dir.path() / (".out" + n));
    fs::remove(dir.path() / (".err" + n));
    EXPECT_EQ(f.status, 0) << "run " << i << ": " << err;
    const std::string prefix = "Result: ";
    ASSERT_EQ(out.rfind(prefix, 0), 0u) << out << err;
    results.insert(out.substr(prefix.size(), out.find('\n') - prefix.size()));
  }
  EXPECT_EQ(results.size(), static_cast<std::size_t>(kRuns)) << "every run names a result of its own";
  std::vector<std::string> expected = {"a - revisions.docx"};
  for (int n = 2; n <= kRuns; ++n) expected.push_back("a - revisions (" + std::to_string(n) + ").docx");
  expected.push_back("a.docx");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(dir.Names(), expected);
  for (const std::string& r : results) EXPECT_TRUE(fs::exists(r)) << r;
}

// SIGINT, SIGTERM and SIGHUP while the result is being drawn: the temporary file goes, and the
// run ends by the signal.
TEST(ResultSafety, ASignalWhileWritingLeavesNothingBehind) {
  PENDING("signal handlers remove the temporary file");
  ScratchDir dir("mirabend-signal");
  test_support::WriteWholeFile(dir.path() / "long.docx", LongDocument(400));
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    const pid_t pid = test_support::StartProcess(
        {test_support::MirabendBinary().string(), "--batch", "--element", "pages", "-o", "long.pdf", "long.docx"},
        dir.path(), "/dev/null", "/dev/null");
    ASSERT_GT(pid, 0);
    // The temporary file shows that the drawing has begun.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    bool writing = false;
    while (!writing && std::chrono::steady_clock::now() < give_up) {
      writing = !Hidden(dir.path()).empty();
      if (!writing) {
        const timespec tick{0, 1'000'000};
        ::nanosleep(&tick, nullptr);
      }
    }
    ASSERT_TRUE(writing) << "no temporary file appeared";
    ::kill(pid, sig);
    const Finished f = test_support::WaitProcess(pid);
    EXPECT_EQ(f.signal, sig) << "exit status " << f.status;
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"long.docx"});
  }
}

// A killed run cannot clean up after itself; the next run in that folder removes what such a
// run left over an hour ago, and leaves younger temporaries (a run going on) and other files.
TEST(ResultSafety, ARunRemovesStaleTemporariesOfItsOwn) {
  PENDING("a run removes stale temporaries of its own");
  ScratchDir dir("mirabend-stale");
  test_support::WriteWholeFile(dir.path() / "a.docx", test_docx::Docx(kOneInsertion));
  const std::vector<std::string> stale = {".mirabend-Ab3dE9", ".a.pdf.Qx81Zz"};
  const std::vector<std::string> young = {".mirabend-Young1"};
  const std::vector<std::string> foreign = {".hidden-notes", ".mirabend-settings"};
  for (const auto* names : {&stale, &young, &foreign})
    for (const std::string& n : *names) test_support::WriteWholeFile(dir.path() / n, "partial");
  const timeval two_hours_ago[2] = {{::time(nullptr) - 7200, 0}, {::time(nullptr) - 7200, 0}};
  for (const std::string& n : stale) ::utimes((dir.path() / n).c_str(), two_hours_ago);
  for (const std::string& n : foreign) ::utimes((dir.path() / n).c_str(), two_hours_ago);

  const Finished f = test_support::RunMeasured({test_support::MirabendBinary().string(), "--batch", "a.docx"},
                                               {.cwd = dir.path()});
  EXPECT_EQ(f.status, 0) << f.err;
  std::vector<std::string> expected = {"a - revisions.docx", "a.docx"};
  expected.insert(expected.end(), young.begin(), young.end());
  expected.insert(expected.end(), foreign.begin(), foreign.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(dir.Names(), expected);
}

}  // namespace
