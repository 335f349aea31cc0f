// Real clients read what we write as we meant it. One LibreOffice process (its own profile,
// one Basic macro) converts every document the suite writes, the corpus round trips and
// results assembled from fixtures, to PDF and to ODT; its text and its tracked changes (read
// from the ODT's text:tracked-changes) must equal ours. pandoc --track-changes=all must read
// the same insertions and deletions.
//
// Texts are compared without whitespace (LibreOffice and pandoc turn tabs, breaks and paragraph
// ends into their own forms), revisions as the texts joined per kind and author in document
// order (both peers split and merge change regions their own way). Where a peer reads even the
// original corpus file differently from us, the peer's reading of our file must equal its
// reading of the original: then the difference is the peer's, not the writer's.

#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <zip.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/model/testing/fixture.h"
#include "engine/ooxml/docx_reader.h"
#include "engine/ooxml/docx_builder.h"
#include "engine/ooxml/docx_writer.h"
#include "engine/model/text.h"
#include "support/command.h"
#include "support/corpus.h"
#include "support/pandoc.h"

using engine::model::AppendUtf8;

namespace {

using namespace engine;
namespace fs = std::filesystem;

// Texts per "insertion\tAUTHOR" / "deletion\tAUTHOR", whitespace removed, in document order;
// and the whole visible text.
struct Reading {
  std::map<std::string, std::string> revisions;
  std::string text;
  bool operator==(const Reading&) const = default;
};

std::string Show(const Reading& r) {
  std::string s = "text: " + r.text.substr(0, 300) + (r.text.size() > 300 ? "..." : "") + "\n";
  for (const auto& [k, v] : r.revisions) s += "  " + k + ": " + v.substr(0, 200) + (v.size() > 200 ? "..." : "") + "\n";
  return s;
}

// Characters that both sides write in forms of their own, and whitespace, are left out.
bool Skipped(char32_t c) {
  return c <= 0x20 || c == 0xA0 || c == 0xAD || c == 0x2011 || c == 0x200B || c == 0xFEFF || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x3000;
}


std::string Squeeze(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
    char32_t cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
    for (std::size_t k = 1; k < len && i + k < utf8.size(); ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
    if (!Skipped(cp)) out.append(utf8.substr(i, len));
    i += len;
  }
  return out;
}

std::string AuthorKey(const std::string& kind, std::string author) {
  if (author == "Unknown Author") author.clear();  // LibreOffice's name for an empty author
  return kind + "\t" + author;
}

// `deleted_insertions` false leaves out text inserted and then deleted: pandoc 2.17 passes over
// a w:del inside a w:ins, the form Word writes it in.
Reading Ours(const model::Document& doc, bool deleted_insertions = true) {
  Reading r;
  const model::Story& s = doc.main;
  s.ForEachRun(0, s.Length(), [&](model::Pos, std::u16string_view text, const model::Attributes& a) {
    std::string chars;
    for (std::size_t i = 0; i < text.size(); ++i) {
      char32_t c = text[i];
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
      if (Skipped(c) || c == 0x1E || c == 0x1F) continue;
      AppendUtf8(chars, c);
    }
    if (chars.empty()) return;
    if (a.deletion && a.insertion && !deleted_insertions) return;
    if (a.deletion) {
      r.revisions[AuthorKey("deletion", a.deletion->author)] += chars;
      return;
    }
    if (a.insertion) r.revisions[AuthorKey("insertion", a.insertion->author)] += chars;
    r.text += chars;
  });
  return r;
}

// Elements whose text is not part of the text around them: notes, frames, annotations, labels.
bool OutOfLine(std::string_view name) {
  return name == "text:note" || name == "draw:frame" || name == "office:annotation" || name == "text:number" ||
         name == "office:annotation-end" || name == "draw:custom-shape" || name == "draw:g";
}

std::string InlineText(const pugi::xml_node& n) {
  std::string t;
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_pcdata) t += c.value();
    if (c.type() == pugi::node_element && !OutOfLine(c.name()) && std::string_view(c.name()) != "office:change-info")
      t += InlineText(c);
  }
  return t;
}

// LibreOffice's reading, from the ODT it wrote: body text without notes, frames and annotations;
// insertions as the text between change-start and change-end, deletions as the text of their
// changed regions, in the order their markers stand in the body.
Reading FromOdt(const std::string& odt) {
  Reading r;
  std::string content = test_docx::ReadZipEntry(odt, "content.xml");
  pugi::xml_document doc;
  if (!doc.load_buffer(content.data(), content.size())) return r;
  pugi::xml_node text = doc.child("office:document-content").child("office:body").child("office:text");
  std::map<std::string, std::pair<std::string, std::string>> regions;  // id -> (kind, author)
  std::map<std::string, std::string> deleted;                          // id -> text
  for (pugi::xml_node region : text.child("text:tracked-changes").children("text:changed-region")) {
    std::string id = region.attribute("text:id").value();
    if (id.empty()) id = region.attribute("xml:id").value();
    for (pugi::xml_node kind : region.children()) {
      std::string name = kind.name();
      std::string author = kind.child("office:change-info").child("dc:creator").text().get();
      // A region that holds a deletion is a deletion (of text that may have been inserted).
      if (name == "text:insertion" && regions[id].first != "deletion") regions[id] = {"insertion", author};
      if (name == "text:deletion") {
        regions[id] = {"deletion", author};
        deleted[id] = Squeeze(InlineText(kind));
      }
    }
  }
  std::vector<std::string> open;  // insertions open at this point
  auto walk = [&](auto&& self, pugi::xml_node n) -> void {
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
      if (c.type() == pugi::node_pcdata) {
        std::string t = Squeeze(c.value());
        r.text += t;
        for (const std::string& id : open) r.revisions[AuthorKey("insertion", regions[id].second)] += t;
        continue;
      }
      if (c.type() != pugi::node_element) continue;
      std::string name = c.name();
      if (name == "text:tracked-changes" || OutOfLine(name)) continue;
      std::string id = c.attribute("text:change-id").value();
      if (name == "text:change-start" && regions[id].first == "insertion") {
        open.push_back(id);
      } else if (name == "text:change-end") {
        std::erase(open, id);
      } else if (name == "text:change" && regions[id].first == "deletion") {
        r.revisions[AuthorKey("deletion", regions[id].second)] += deleted[id];
      }
      self(self, c);
    }
  };
  walk(walk, text);
  std::erase_if(r.revisions, [](const auto& kv) { return kv.second.empty(); });
  return r;
}

using test_support::Quote;

std::string Shell(const std::string& cmd) { return test_support::RunCommand(cmd).out; }

// pandoc's reading through the reader suite's filter (one line per revision span, then the text).
Reading FromPandoc(const std::string& docx) {
  test_support::PandocReading pandoc = test_support::ReadWithPandoc("-f docx --track-changes=all " + Quote(docx));
  Reading r;
  for (const auto& span : pandoc.spans) r.revisions[AuthorKey(span.kind, span.author)] += Squeeze(span.text);
  r.text = Squeeze(pandoc.text);
  std::erase_if(r.revisions, [](const auto& kv) { return kv.second.empty(); });
  return r;
}

struct Written {
  std::string name;
  std::string path;      // what we wrote
  std::string original;  // the corpus file it was read from, "" for fixtures
  model::Document doc;
};

// Results assembled from fixtures, as the run builds them: a heading, notes, copied pieces with
// their revisions, a copied table row.
const char* const kResults[][2] = {
    {"heading_and_notes",
     "{align=center}[^b sz=22:/home/user/report.docx]¶{align=center}[^b sz=22:This summary of changes has been "
     "prepared on 21.12.2001 at 14:05:09  with the help of the Mirabend 1.0]¶{align=center}[^b sz=22:]"
     "[^b u=single:Page 1   Alice   21.12.2001 14:05:09]The text [+Alice@2001-12-21T14:05:09:now inserted] stays.¶"
     "[^b u=single:Page 2   Bob   22.12.2001 09:00:00]Some [-Bob@2001-12-22T09:00:00:deleted words] here.¶"},
    {"several_authors",
     "[^b u=single:Page 1   Ann   01.01.2002]A [+Ann@2002-01-01:first] and [+Ben@2002-01-02:second] and "
     "[-Ann@2002-01-03:third] and [-Cid:fourth] and [+:anonymous].¶"},
    {"marks_and_rows",
     "[^b u=single:Page 4   Dee   04.04.2004 10:00:00]para[+Dee@2004-04-04T10:00:00:¶inserted paragraph]¶"
     "[T[+Dee@2004-04-04T10:00:00:new¤row¤¦]old¤[-Eve@2004-04-05:gone]¤¦]after¶"},
    {"deleted_insertion",
     "[^b u=single:Page 2   Bob   02.01.2002]x [-Bob@2002-01-02:[+Alice@2002-01-01:inserted, then deleted]] y¶"},
    {"formatting_kept",
     "[^b u=single:Page 9   Fay   09.09.2009]{align=both indent=720,0,-360}[*bold] [/italic] "
     "[~Fay@2009-09-09:[^u=double:changed]] [+Fay@2009-09-09:[^sz=28 color=0000FF:big blue]]¶"},
};

class Clients : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("mirabend-writer-clients-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "out");
    fs::create_directories(dir_ / "orig");
    docs_ = new std::vector<Written>();

    int n = 0;
    for (const std::string& file : test_support::CorpusFiles()) {
      std::string original = test_support::CorpusPath(file);
      auto read = ooxml::ReadDocx(original);
      if (!read.ok()) continue;
      std::string base = "c" + std::to_string(n++) + ".docx";
      Written w{file, (dir_ / "out" / base).string(), (dir_ / "orig" / base).string(), std::move(*read.document)};
      fs::copy_file(original, w.original);
      if (auto err = ooxml::WriteDocx(w.doc, w.path)) {
        ADD_FAILURE() << err->ToString();
        continue;
      }
      docs_->push_back(std::move(w));
    }
    for (const auto& [name, notation] : kResults) {
      Written w{name, (dir_ / "out" / (std::string(name) + ".docx")).string(), "", model::ParseFixture(notation)};
      if (auto err = ooxml::WriteDocx(w.doc, w.path)) {
        ADD_FAILURE() << err->ToString();
        continue;
      }
      docs_->push_back(std::move(w));
    }
  }

  static void TearDownTestSuite() {
    if (!std::getenv("MIRABEND_KEEP_CLIENT_FILES")) fs::remove_all(dir_);
    delete docs_;
    docs_ = nullptr;
  }

  // The profile is made once (LibreOffice fills a new profile with its presets on the first
  // start), then the macro goes in and one process converts everything.
  static void ConvertAll() {
    fs::path profile = dir_ / "profile";
    std::string env = "-env:UserInstallation=file://" + profile.string();
    Shell("soffice --headless --invisible --norestore --terminate_after_init " + Quote(env) + " >/dev/null 2>&1");
    fs::path module = profile / "user/basic/Standard/Module1.xba";
    if (!fs::exists(module)) {
      soffice_error_ = "soffice did not create its profile (is libreoffice-writer-nogui installed?)";
      return;
    }
    fs::copy_file(std::string(MIRABEND_SOURCE_DIR) + "/tests/engine/ooxml/write_soffice_convert.xba", module,
                  fs::copy_options::overwrite_existing);
    fs::path list = dir_ / "list.txt";
    {
      std::ofstream out(list);
      for (const Written& w : *docs_) {
        out << w.path << "\n";
        if (!w.original.empty()) out << w.original << "\n";
      }
    }
    Shell("timeout 900 soffice --headless --invisible --norestore " + Quote(env) + " " +
        Quote("macro:///Standard.Module1.Convert(\"" + list.string() + "\")") + " >/dev/null 2>&1");
    std::ifstream status(list.string() + ".status");
    std::string line;
    while (std::getline(status, line)) {
      std::size_t tab = line.find('\t');
      if (tab != std::string::npos) (*status_)[line.substr(tab + 1)] = line.substr(0, tab);
    }
    if (status_->empty()) soffice_error_ = "the LibreOffice conversion macro reported nothing";
  }

  static fs::path dir_;
  static std::vector<Written>* docs_;
  static std::map<std::string, std::string>* status_;
  static std::string soffice_error_;
};

fs::path Clients::dir_;
std::vector<Written>* Clients::docs_ = nullptr;
std::map<std::string, std::string>* Clients::status_ = new std::map<std::string, std::string>();
std::string Clients::soffice_error_;

// One test, so that CTest, which runs each test in a process of its own, starts LibreOffice once.
TEST_F(Clients, LibreOfficeConvertsAndReadsWhatWeWrote) {
  ASSERT_GT(docs_->size(), 100u);
  ConvertAll();
  ASSERT_EQ(soffice_error_, "");
  for (const Written& w : *docs_) {
    SCOPED_TRACE(w.name);
    EXPECT_EQ((*status_)[w.path], "ok");
    std::ifstream pdf(w.path + ".pdf", std::ios::binary);
    char head[5] = {};
    pdf.read(head, 4);
    EXPECT_STREQ(head, "%PDF") << "no PDF";
    EXPECT_FALSE(test_docx::ReadZipEntry(w.path + ".odt", "content.xml").empty()) << "no ODT";
  }

  int checked_against_ours = 0;
  for (const Written& w : *docs_) {
    SCOPED_TRACE(w.name);
    Reading ours = Ours(w.doc);
    Reading theirs = FromOdt(w.path + ".odt");
    if (theirs == ours) {
      ++checked_against_ours;
      continue;
    }
    if (!w.original.empty()) {
      Reading of_original = FromOdt(w.original + ".odt");
      if (of_original != ours) {
        // LibreOffice reads the original differently too: our file must read as the original does.
        std::printf("LibreOffice reads %s differently from us already in the original\n", w.name.c_str());
        EXPECT_EQ(Show(theirs), Show(of_original))
            << "LibreOffice reads our file differently from the original; we hold\n" << Show(ours);
        continue;
      }
    }
    ADD_FAILURE() << w.name << ": LibreOffice reads\n" << Show(theirs) << "we hold\n" << Show(ours);
  }
  // Comments kept as comments: LibreOffice finds one annotation, with its author, for each
  // comment the text anchors.
  int with_comments = 0;
  for (const Written& w : *docs_) {
    std::map<int, std::string> anchored;  // id -> author
    w.doc.main.ForEachRun(0, w.doc.main.Length(), [&](model::Pos, std::u16string_view, const model::Attributes& a) {
      if (a.comments)
        for (int id : *a.comments)
          if (w.doc.defs->comments.count(id)) anchored[id] = w.doc.defs->comments.at(id).author;
    });
    if (anchored.empty()) continue;
    ++with_comments;
    SCOPED_TRACE(w.name);
    std::string content = test_docx::ReadZipEntry(w.path + ".odt", "content.xml");
    pugi::xml_document odt;
    ASSERT_TRUE(odt.load_buffer(content.data(), content.size()));
    std::multiset<std::string> theirs, ours;
    for (pugi::xpath_node n : odt.select_nodes("//office:annotation")) theirs.insert(n.node().child("dc:creator").text().get());
    for (const auto& [id, author] : anchored) ours.insert(author);
    EXPECT_EQ(theirs, ours);
  }
  EXPECT_GT(with_comments, 5);

  // Most documents must agree outright, not only through the originals.
  std::printf("LibreOffice: %d of %zu documents read as we hold them\n", checked_against_ours, docs_->size());
  EXPECT_GT(checked_against_ours, static_cast<int>(docs_->size()) / 2);
}

TEST_F(Clients, PandocReadsTheSameInsertionsAndDeletions) {
  ASSERT_NE(Shell("pandoc --version 2>/dev/null").find("pandoc"), std::string::npos) << "pandoc is not installed";
  int checked_against_ours = 0;
  for (const Written& w : *docs_) {
    SCOPED_TRACE(w.name);
    Reading theirs = FromPandoc(w.path);
    Reading ours = Ours(w.doc, false);
    if (theirs.revisions == ours.revisions) {
      ++checked_against_ours;
      continue;
    }
    if (!w.original.empty()) {
      Reading of_original = FromPandoc(w.original);
      if (of_original.revisions != ours.revisions) {
        std::printf("pandoc reads %s differently from us already in the original\n", w.name.c_str());
        EXPECT_EQ(Show({theirs.revisions, {}}), Show({of_original.revisions, {}}))
            << "pandoc reads our file differently from the original; we hold\n" << Show({ours.revisions, {}});
        continue;
      }
    }
    ADD_FAILURE() << w.name << ": pandoc reads\n" << Show({theirs.revisions, {}}) << "we hold\n" << Show({ours.revisions, {}});
  }
  std::printf("pandoc: %d of %zu documents read as we hold them\n", checked_against_ours, docs_->size());
  EXPECT_GT(checked_against_ours, static_cast<int>(docs_->size()) / 2);
}

}  // namespace
