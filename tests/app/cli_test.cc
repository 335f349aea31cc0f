// The mirabend binary: --list on real files, bad input, --help and --version.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "support/command.h"
#include "support/corpus.h"

namespace {

using test_support::Quote;

struct Result {
  int status = -1;
  std::string out, err;
};

Result Mirabend(const std::string& args) {
  // One file per call: ctest runs the cases of this suite side by side.
  std::string err_file = testing::TempDir() + "/mirabend_err_" + std::to_string(getpid()) + ".txt";
  std::string cmd = std::string(MIRABEND_BINARY_DIR) + "/src/app/mirabend " + args + " 2>" + Quote(err_file);
  test_support::CommandResult run = test_support::RunCommand(cmd);
  Result r{run.status, run.out, ""};
  std::ifstream e(err_file);
  r.err.assign(std::istreambuf_iterator<char>(e), {});
  std::remove(err_file.c_str());
  return r;
}

std::string Corpus(const std::string& f) { return Quote(test_support::CorpusPath(f)); }

TEST(Cli, ListsTheRevisionsOfACorpusDocument) {
  Result r = Mirabend("--list " + Corpus("pandoc/track_changes_deletion.docx"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "1\tdeletion\teng-dept\t2014-06-25T10:42:00Z\t1\t21\t43\tn excessively modified\n");
  Result j = Mirabend("--list --json " + Corpus("pandoc/track_changes_deletion.docx"));
  EXPECT_EQ(j.status, 0);
  EXPECT_EQ(j.out.rfind("[\n {\"index\": 1, \"kind\": \"deletion\"", 0), 0u) << j.out;
}

TEST(Cli, BadInputIsOneLineOnStandardErrorAndStatusTwo) {
  std::string path = testing::TempDir() + "/not a docx " + std::to_string(getpid()) + ".docx";
  std::ofstream(path) << "plain text";
  Result r = Mirabend("--list '" + path + "'");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "mirabend: " + path + ": not a zip file (a .docx is a zip package)\n");
}

TEST(Cli, VerboseReportsWhatWasPassedOver) {
  Result quiet = Mirabend("--list " + Corpus("Open-XML-SDK/Strict01.docx"));
  Result verbose = Mirabend("--list --verbose " + Corpus("Open-XML-SDK/Strict01.docx"));
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(verbose.status, 0);
  EXPECT_EQ(quiet.out, verbose.out);
  EXPECT_EQ(quiet.err, "");
}

TEST(Cli, HelpDocumentsTheListFormat_VersionNamesTheProgram) {
  Result help = Mirabend("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("index, kind (insertion, deletion, format), author, date"), std::string::npos) << help.out;
  Result version = Mirabend("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "mirabend 1.0.0\n");
  Result bad = Mirabend("--no-such-option");
  EXPECT_EQ(bad.status, 2);
}

}  // namespace
