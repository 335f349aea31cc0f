// Every input kind through the binary: .docx, .odt and .fodt read directly, .doc and .rtf
// converted by LibreOffice (made here by LibreOffice from the example, one process for all);
// --list and every element mode work on each, the result goes to .docx or .odt, and the source
// is only read. A missing, failing or hanging converter ends with one line and exit 2.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/odf/soffice_batch.h"

namespace {

namespace fs = std::filesystem;

const fs::path kBinary = fs::path(MIRABEND_BINARY_DIR) / "src/app/mirabend";
const fs::path kExample = fs::path(MIRABEND_SOURCE_DIR) / "examples/services-agreement.docx";

// A file that cannot be opened reads as an empty string, not as an error.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A status of -1 means that the program could not be started.
struct Ran {
  int status = -1;
  std::string out, err;
};

// Runs args[0] in cwd and waits for it. The arguments and environment are taken by value because
// posix_spawn wants pointers to mutable strings, and those pointers lead into these copies.
Ran Exec(std::vector<std::string> args, const fs::path& cwd, std::vector<std::string> env = {}) {
  // Output goes to files, so a long listing cannot block the child as a full pipe would. The names
  // are fixed, so two runs must not share a folder at the same time.
  const fs::path out = cwd / ".stdout", err = cwd / ".stderr";
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The environment is built from nothing, so settings of the calling shell, such as
  // MIRABEND_SOFFICE, do not reach the program. The insertion must precede the loop that takes
  // pointers, since it may move the strings.
  env.insert(env.end(), {"LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin", "HOME=/tmp"});
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // The actions run in the order they are added, so the two output files are opened after the
  // change of folder. For that reason cwd has to be an absolute path.
  posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
  // An empty standard input keeps the program from waiting on a terminal.
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  Ran r;
  if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) == 0) {
    int st = 0;
    waitpid(pid, &st, 0);
    // Death by a signal is reported as shells do it: signal 11 gives 139, which cannot be taken
    // for the expected 0 or 2.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  }
  posix_spawn_file_actions_destroy(&fa);
  r.out = ReadFile(out);
  r.err = ReadFile(err);
  // The captures are removed so that they do not show up when a test lists the folder.
  fs::remove(out);
  fs::remove(err);
  return r;
}

class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the six X characters in place, so it needs a mutable string.
    std::string t = (fs::temp_directory_path() / "mirabend-kinds-XXXXXX").string();
    path_ = ::mkdtemp(t.data());
  }
  ~TempDir() {
    // The overload with an error code does not throw for a failed removal, as an exception leaving
    // a destructor would end the test program.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The authors of a --list output (its third column).
std::set<std::string> Authors(const std::string& list) {
  std::set<std::string> out;
  std::istringstream in(list);
  for (std::string line; std::getline(in, line);) {
    // a, b and c are the first three tabs, and the author lies between b and c: a line starting 1,
    // insertion, Ann yields Ann.
    std::size_t a = line.find('\t'), b = line.find('\t', a + 1), c = line.find('\t', b + 1);
    if (c != std::string::npos) out.insert(line.substr(b + 1, c - b - 1));
  }
  return out;
}

// The kind, author and text of each line of a --list output whose kind is in `kinds`.
std::vector<std::string> Changes(const std::string& list, const std::set<std::string>& kinds) {
  std::vector<std::string> out;
  std::istringstream in(list);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f;
    // The last field runs to the end of the line, after which at becomes size + 1 and the loop
    // stops. The <= lets a line that ends in a tab yield its final empty field.
    for (std::size_t at = 0, tab; at <= line.size(); at = tab + 1) {
      tab = line.find('\t', at);
      if (tab == std::string::npos) tab = line.size();
      f.push_back(line.substr(at, tab - at));
    }
    // Fields 1, 2 and 7, counted from 0, are the kind, the author and the text; the size test
    // guards f[7]. The other columns are left out, so a difference there between file kinds does
    // not fail the comparison.
    if (f.size() >= 8 && kinds.count(f[1])) out.push_back(f[1] + "\t" + f[2] + "\t" + f[7]);
  }
  return out;
}

// Counts newlines, so a last line without one is not counted.
std::size_t Lines(const std::string& s) { return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n')); }

TEST(InputKinds, ListAndEveryElementModeOnEachKind) {
  TempDir dir;
  fs::copy_file(kExample, dir.path() / "example.docx");
  // The third member is the name of LibreOffice's export filter, which settles the format written.
  std::vector<odf_test::Conversion> todo = {
      {(dir.path() / "example.docx").string(), (dir.path() / "example.odt").string(), "writer8"},
      {(dir.path() / "example.docx").string(), (dir.path() / "example.fodt").string(), "OpenDocument Text Flat XML"},
      {(dir.path() / "example.docx").string(), (dir.path() / "example.doc").string(), "MS Word 97"},
      {(dir.path() / "example.docx").string(), (dir.path() / "example.rtf").string(), "Rich Text Format"}};
  const fs::path work = dir.path() / "soffice";
  fs::create_directories(work);
  std::string error;
  odf_test::ConvertAll(work, todo, error);
  // Everything below rests on the converted files, so the test stops here if one failed.
  ASSERT_EQ(error, "");

  const Ran docx = Exec({kBinary.string(), "--list", "example.docx"}, dir.path());
  ASSERT_EQ(docx.status, 0) << docx.err;
  // Guards the comparisons below: two empty listings would be equal and prove nothing.
  ASSERT_GT(Lines(docx.out), 5u);
  // What LibreOffice's conversion of the example keeps (LibreOffice 7.4): its flat XML export
  // leaves the deleted text out of the deletions, its RTF export drops format changes.
  const std::set<std::string> all = {"insertion", "deletion", "format"};
  const std::map<std::string, std::set<std::string>> kept = {
      {"docx", all}, {"odt", all}, {"doc", all}, {"fodt", {"insertion", "format"}}, {"rtf", {"insertion", "deletion"}}};
  for (const auto& [kind, kinds] : kept) {
    SCOPED_TRACE(kind);
    const fs::path source = dir.path() / (std::string("example.") + kind);
    ASSERT_TRUE(fs::exists(source));
    const std::string before = ReadFile(source);
    const auto mtime = fs::last_write_time(source);
    const Ran list = Exec({kBinary.string(), "--list", source.filename().string()}, dir.path());
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.err, "");
    // The filter is applied to both sides, so for rtf the format changes are taken out of the
    // .docx listing too.
    EXPECT_EQ(Changes(list.out, kinds), Changes(docx.out, kinds)) << list.out;
    EXPECT_EQ(Authors(list.out), Authors(docx.out));
    const Ran json = Exec({kBinary.string(), "--list", "--json", source.filename().string()}, dir.path());
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(json.out.substr(0, 1), "[");
    for (const char* element : {"paragraphs", "sentences", "lines", "pages"}) {
      for (const char* ext : {".docx", ".odt"}) {
        // Kind, element and extension are all in the name, as in result-odt-pages.docx, so none of
        // the 40 runs overwrites the result of another.
        const std::string out = std::string("result-") + kind + "-" + element + ext;
        const Ran run = Exec({kBinary.string(), "--batch", "--element", element, "-o", out, source.filename().string()},
                             dir.path());
        EXPECT_EQ(run.status, 0) << element << ext << ": " << run.err;
        EXPECT_NE(run.out.find("Result: " + out), std::string::npos) << run.out;
        // The result reads back with its revision notes' changes.
        const Ran back = Exec({kBinary.string(), "--list", out}, dir.path());
        EXPECT_EQ(back.status, 0) << out << ": " << back.err;
        EXPECT_GT(Lines(back.out), 0u) << out;
      }
    }
    EXPECT_EQ(ReadFile(source), before);
    // The time catches a source that was rewritten with the same bytes, which the comparison of
    // contents would miss.
    EXPECT_EQ(fs::last_write_time(source), mtime);
  }
  // Nothing besides the results came into the folder (no lock files, no conversions).
  for (const auto& e : fs::directory_iterator(dir.path())) {
    const std::string n = e.path().filename().string();
    // LibreOffice's lock files begin with .~lock. and so match none of these names. The soffice
    // folder is the test's own, made for the conversions.
    EXPECT_TRUE(n.starts_with("example.") || n.starts_with("result-") || n == "soffice") << n;
  }
}

TEST(InputKinds, AConverterThatIsMissingFailsOrHangsEndsWithOneLine) {
  TempDir dir;
  {
    // The inner block closes the streams, so the contents are on disk before the program reads the
    // note or starts a script.
    std::ofstream rtf(dir.path() / "note.rtf");
    rtf << "{\\rtf1\\ansi hello}";
    std::ofstream fails(dir.path() / "fails.sh");
    fails << "#!/bin/sh\nexit 3\n";
    std::ofstream hangs(dir.path() / "hangs.sh");
    hangs << "#!/bin/sh\nsleep 60\n";
  }
  // ofstream creates files without the execute permission, and the scripts could not be started
  // without it.
  fs::permissions(dir.path() / "fails.sh", fs::perms::owner_all);
  fs::permissions(dir.path() / "hangs.sh", fs::perms::owner_all);
  struct Case {
    std::string soffice, expected;
  };
  const Case cases[] = {
      {"/nonexistent/soffice", "note.rtf: an RTF file is read through LibreOffice, which is not installed"},
      {(dir.path() / "fails.sh").string(), "note.rtf: LibreOffice could not convert an RTF file: soffice exited with status 3"},
      {(dir.path() / "hangs.sh").string(),
       "note.rtf: LibreOffice could not convert an RTF file: soffice took longer than 1 s and was stopped"},
  };
  for (const Case& c : cases) {
    const Ran r = Exec({kBinary.string(), "--list", "note.rtf"}, dir.path(),
                       {"MIRABEND_SOFFICE=" + c.soffice, "MIRABEND_CONVERT_TIMEOUT=1"});
    EXPECT_EQ(r.status, 2) << c.soffice;
    EXPECT_EQ(Lines(r.err), 1u) << r.err;
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
  }
  EXPECT_EQ(ReadFile(dir.path() / "note.rtf"), "{\\rtf1\\ansi hello}");
}

TEST(InputKinds, ABadOdtIsOneLineAndExitTwo) {
  TempDir dir;
  {
    std::ofstream bad(dir.path() / "bad.odt");
    // The first four bytes are the signature of a zip entry, so a look at the start of the file
    // alone would accept it; the failure comes when the archive is read.
    bad << "PK\x03\x04 this is no zip at all";
  }
  for (const char* mode : {"--list", "--batch"}) {
    const Ran r = Exec({kBinary.string(), mode, "bad.odt"}, dir.path());
    EXPECT_EQ(r.status, 2) << mode;
    EXPECT_EQ(Lines(r.err), 1u) << r.err;
    EXPECT_NE(r.err.find("bad.odt: "), std::string::npos) << r.err;
  }
}

}  // namespace
