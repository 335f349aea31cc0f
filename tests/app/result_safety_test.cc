// The result file under pressure, through the mirabend program: many runs on one source at once
// each keep a result of their own; a run interrupted while it writes leaves no temporary file;
// a run removes its own temporaries that a killed run left long ago, and no others.

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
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
#include "support/measured_process.h"

namespace {

namespace fs = std::filesystem;
using test_support::Finished;
using test_support::ScratchDir;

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

std::vector<std::string> Hidden(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().front() == '.') names.push_back(e.path().filename().string());
  return names;
}

TEST(ResultSafety, SixteenRunsAtOnceOnOneSourceKeepSixteenResults) {
  ScratchDir dir("mirabend-concurrent");
  test_support::WriteWholeFile(dir.path() / "a.docx", test_docx::Docx(test_docx::OneInsertion()));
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
    const std::string prefix = "\nResult: ";
    const std::size_t at = out.find(prefix);
    ASSERT_NE(at, std::string::npos) << out << err;
    const std::size_t from = at + prefix.size();
    results.insert(out.substr(from, out.find('\n', from) - from));
  }
  EXPECT_EQ(results.size(), static_cast<std::size_t>(kRuns)) << "every run names a result of its own";
  std::vector<std::string> expected = {"a - revisions.docx"};
  for (int n = 2; n <= kRuns; ++n) expected.push_back("a - revisions (" + std::to_string(n) + ").docx");
  expected.push_back("a.docx");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(dir.Names(), expected);
  for (const std::string& r : results) EXPECT_TRUE(fs::exists(r)) << r;
}

// SIGINT, SIGTERM and SIGHUP while the result is being written: the temporary file goes, and
// the run ends by the signal. The signal is sent the moment the temporary file appears (inotify);
// a run that wins the race and ends first is tried again.
TEST(ResultSafety, ASignalWhileWritingLeavesNothingBehind) {
  ScratchDir dir("mirabend-signal");
  test_support::WriteWholeFile(dir.path() / "long.docx", LongDocument(400));
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    bool interrupted = false;
    for (int attempt = 0; attempt < 20 && !interrupted; ++attempt) {
      const int watch = ::inotify_init1(IN_CLOEXEC);
      ASSERT_GE(watch, 0);
      ASSERT_GE(::inotify_add_watch(watch, dir.path().c_str(), IN_CREATE), 0);
      const pid_t pid = test_support::StartProcess(
          {test_support::MirabendBinary().string(), "--batch", "--element", "pages", "-o", "long.pdf", "long.docx"},
          dir.path(), "/dev/null", "/dev/null");
      ASSERT_GT(pid, 0);
      bool writing = false;
      alignas(inotify_event) char events[4096];
      pollfd p{watch, POLLIN, 0};
      while (!writing && ::poll(&p, 1, 120'000) > 0) {
        const ssize_t n = ::read(watch, events, sizeof events);
        for (ssize_t at = 0; at < n;) {
          const auto* e = reinterpret_cast<const inotify_event*>(events + at);
          if (e->len > 0 && std::string(e->name).rfind(".mirabend-", 0) == 0) writing = true;
          at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
      }
      ::close(watch);
      ASSERT_TRUE(writing) << "no temporary file appeared";
      ::kill(pid, sig);
      const Finished f = test_support::WaitProcess(pid);
      EXPECT_EQ(Hidden(dir.path()), std::vector<std::string>{}) << "attempt " << attempt;
      if (f.signal == sig) {
        interrupted = true;
        // Stopped before or after the result was put in place: never half of it.
        const std::vector<std::string> names = dir.Names();
        if (names.size() == 2) {
          EXPECT_EQ(test_support::ReadWholeFile(dir.path() / "long.pdf").rfind("%PDF", 0), 0u);
        } else {
          EXPECT_EQ(names, std::vector<std::string>{"long.docx"});
        }
      } else {
        EXPECT_EQ(f.status, 0);
      }
      fs::remove(dir.path() / "long.pdf");
    }
    EXPECT_TRUE(interrupted) << "no run was caught while writing";
  }
}

// A killed run cannot clean up after itself; the next run in that folder removes what such a
// run left over an hour ago, and leaves younger temporaries (a run going on) and other files.
TEST(ResultSafety, ARunRemovesStaleTemporariesOfItsOwn) {
  ScratchDir dir("mirabend-stale");
  test_support::WriteWholeFile(dir.path() / "a.docx", test_docx::Docx(test_docx::OneInsertion()));
  const std::vector<std::string> stale = {".mirabend-Ab3dE9", ".mirabend-0x81Zz"};
  const std::vector<std::string> young = {".mirabend-Young1"};
  // Not of the program's own making, however old: another program's, the user's.
  const std::vector<std::string> foreign = {".hidden-notes", ".mirabend-settings", ".a.pdf.Qx81Zz", ".mirabend-a.b-c"};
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
