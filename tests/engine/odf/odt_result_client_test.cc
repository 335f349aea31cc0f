// Our .odt results as LibreOffice loads them: for every corpus document, the run writes its
// result once as .docx and once as .odt (the same run, -o choosing the writer), and every
// corpus document itself is written by both writers; LibreOffice loads each file and saves it
// as .odt (one process for all), and the tracked changes it keeps must be the same per kind and
// author for both of a pair. Texts are compared without whitespace and marks, which the two
// formats place in ways of their own (a row's marks, a paragraph end before a table).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/model/text.h"
#include "engine/odf/odf_reader.h"
#include "engine/odf/odf_writer.h"
#include "engine/odf/soffice_batch.h"
#include "engine/ooxml/docx_reader.h"
#include "engine/ooxml/docx_writer.h"
#include "support/corpus.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;

const fs::path kBinary = fs::path(MIRABEND_BINARY_DIR) / "src/app/mirabend";

// Characters the two formats write in forms of their own, and whitespace.
bool Skipped(char16_t c) {
  return c <= 0x20 || c == 0xA0 || c == 0xAD || c == 0x2011 || c == 0x200B || c == 0x200D || c == 0xFEFF ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029;
}

// "insertion\tAUTHOR" -> the texts of that kind and author in document order.
std::map<std::string, std::string> PerAuthor(const model::Story& s) {
  std::map<std::string, std::u16string> texts;
  s.ForEachRun(0, s.Length(), [&](model::Pos, std::u16string_view chars, const model::Attributes& a) {
    const model::RevisionMark* m = a.Listed();
    if (!m) return;
    const char* kind = m->kind == model::RevisionKind::Insertion ? "insertion"
                       : m->kind == model::RevisionKind::Deletion ? "deletion"
                                                                   : "format";
    std::u16string& t = texts[std::string(kind) + "\t" + (m->author == "Unknown Author" ? "" : m->author)];
    for (char16_t c : chars)
      if (!Skipped(c)) t.push_back(c);
  });
  std::map<std::string, std::string> out;
  for (const auto& [k, t] : texts)
    if (!t.empty()) out[k] = model::Utf16ToUtf8(t);
  return out;
}

std::string Show(const std::map<std::string, std::string>& m) {
  std::string s;
  for (const auto& [k, v] : m) s += "  " + k + ": " + v.substr(0, 120) + (v.size() > 120 ? "..." : "") + "\n";
  return s;
}

int RunBinary(std::vector<std::string> args, const fs::path& cwd) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = {"LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin", "HOME=/tmp"};
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int status = -1;
  if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) == 0) {
    waitpid(pid, &status, 0);
    status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&fa);
  return status;
}

// Where LibreOffice's import of our .docx differs from its import of our .odt (LibreOffice 7.4).
constexpr const char* kParagraphChangeDropped =
    "a paragraph property change that LibreOffice's .docx import keeps as an empty change (next to a list "
    "level or a deleted paragraph): from our .odt it shows over the paragraph's text";
constexpr const char* kInsertedMarkFormat =
    "LibreOffice's .docx import adds a format change over a paragraph whose mark alone is inserted (the "
    "result's note lines before a copied heading); the .odt has the inserted mark only";
constexpr const char* kDeletedBeforeTable =
    "deleted paragraphs that end just before a table: LibreOffice loads the deletion from our .odt without their "
    "text, where its .docx import keeps it";

const std::map<std::string, const char*> kKnown = {
    {"Open-Xml-PowerTools/RA001-Tracked-Revisions-01.docx", kDeletedBeforeTable},
    {"Open-Xml-PowerTools/RA001-Tracked-Revisions-02.docx", kDeletedBeforeTable},
    {"Aspose.Words-for-.NET/GetRevisedVersionOfDocument.docx", kParagraphChangeDropped},
    {"Aspose.Words-for-.NET/Revisions at list levels.docx", kParagraphChangeDropped},
    {"Open-Xml-PowerTools/RP040-Deleted-Paras-at-End.docx", kParagraphChangeDropped},
    {"Open-Xml-PowerTools/Jupiter.docx (result)", kInsertedMarkFormat},
    {"Open-Xml-PowerTools/RA001-Tracked-Revisions-01.docx (result)", kInsertedMarkFormat},
    {"Open-Xml-PowerTools/RA001-Tracked-Revisions-02.docx (result)", kInsertedMarkFormat},
    {"docx4j/unmarshallFromTemplateDirtyExample.docx (result)", kInsertedMarkFormat},
};

TEST(OdtResults, LibreOfficeKeepsTheSameChangesPerAuthorAsFromOurDocx) {
  const fs::path dir = fs::temp_directory_path() / ("mirabend-odt-results-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  struct Pair {
    std::string name, docx, odt;
  };
  std::vector<Pair> pairs;
  std::vector<odf_test::Conversion> todo;
  int n = 0;
  for (const std::string& file : test_support::CorpusFiles()) {
    const std::string base = "c" + std::to_string(n++);
    const fs::path source = dir / (base + ".docx");
    fs::copy_file(test_support::CorpusPath(file), source);
    // The run's result, by each writer.
    const int a = RunBinary({kBinary.string(), "--batch", "-o", base + " result.docx", source.string()}, dir);
    const int b = RunBinary({kBinary.string(), "--batch", "-o", base + " result.odt", source.string()}, dir);
    ASSERT_EQ(a, b) << file << ": the run ended differently with -o .odt";
    if (a == 0) pairs.push_back({file + " (result)", (dir / (base + " result.docx")).string(), (dir / (base + " result.odt")).string()});
    // The document itself, by each writer.
    auto read = ooxml::ReadDocx(source.string());
    if (!read.ok()) continue;
    const std::string d = (dir / (base + " ours.docx")).string(), o = (dir / (base + " ours.odt")).string();
    ASSERT_FALSE(ooxml::WriteDocx(*read.document, d).has_value());
    ASSERT_FALSE(odf::WriteOdt(*read.document, o).has_value());
    pairs.push_back({file, d, o});
  }
  for (const Pair& p : pairs) {
    todo.push_back({p.docx, p.docx + ".lo.odt", "writer8"});
    todo.push_back({p.odt, p.odt + ".lo.odt", "writer8"});
  }
  std::string error;
  auto status = odf_test::ConvertAll(dir, todo, error);
  ASSERT_EQ(error, "");
  ASSERT_GT(pairs.size(), 200u);
  int compared = 0;
  for (const Pair& p : pairs) {
    EXPECT_EQ(status[p.odt], status[p.docx]) << p.name << ": LibreOffice loads our .odt otherwise than our .docx";
    if (status[p.docx] != "ok" || status[p.odt] != "ok") continue;
    auto from_docx = odf::ReadOdf(p.docx + ".lo.odt");
    auto from_odt = odf::ReadOdf(p.odt + ".lo.odt");
    ASSERT_TRUE(from_docx.ok() && from_odt.ok()) << p.name;
    const auto want = PerAuthor(from_docx.document->main), got = PerAuthor(from_odt.document->main);
    if (auto known = kKnown.find(p.name); known != kKnown.end()) {
      EXPECT_NE(got, want) << p.name << " is the same from both now: take it out of kKnown (" << known->second << ")";
      continue;
    }
    EXPECT_EQ(got, want) << p.name << "\n from our .odt:\n" << Show(got) << " from our .docx:\n" << Show(want);
    ++compared;
  }
  EXPECT_GT(compared, 200);
  if (!std::getenv("MIRABEND_KEEP_CLIENT_FILES")) fs::remove_all(dir);
}

}  // namespace
