// The tool as a user meets it: the built binary run in batch mode on the example document and
// on corpus documents. Messages, exit statuses, the result file (its dump, against the golden
// examples/services-agreement.result.dump), the source left byte for byte as it was, the name
// chosen when the default one is taken, a failed write, bad input; and LibreOffice's reading of
// the example and of its result.
//
// MIRABEND_UPDATE_GOLDENS=1 rewrites the golden from this run.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>

#include <fcntl.h>
#include <pugixml.hpp>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "engine/model/testing/dump.h"
#include "engine/model/testing/fixture.h"
#include "engine/model/text.h"
#include "engine/ooxml/docx_reader.h"
#include "engine/ooxml/docx_writer.h"
#include "support/process.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const fs::path kBinary = fs::path(MIRABEND_BINARY_DIR) / "src/app/mirabend";
const fs::path kExample = fs::path(MIRABEND_SOURCE_DIR) / "examples/services-agreement.docx";
const fs::path kGolden = fs::path(MIRABEND_SOURCE_DIR) / "examples/services-agreement.result.dump";
const fs::path kCorpus = MIRABEND_CORPUS_DIR;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

using test_support::Exec;
using test_support::Ran;
using test_support::TempDir;

// Files in `dir` other than the ones named.
std::vector<std::string> Others(const fs::path& dir, const std::vector<std::string>& known) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    if (std::find(known.begin(), known.end(), n) == known.end()) out.push_back(n);
  }
  return out;
}

// The result's dump with what changes from run to run (the source's folder, the time of
// preparation) put in words.
std::string StableDump(const fs::path& result, const fs::path& source_dir) {
  engine::ooxml::ReadResult read = engine::ooxml::ReadDocx(result.string());
  EXPECT_TRUE(read.ok()) << (read.error ? read.error->ToString() : "");
  if (!read.ok()) return {};
  std::string dump = engine::model::Dump(*read.document);
  const std::string dir = source_dir.string();
  for (std::size_t at; (at = dump.find(dir)) != std::string::npos;) dump.replace(at, dir.size(), "{folder}");
  return std::regex_replace(dump, std::regex("prepared on [0-9.]+ at [0-9:]+"), "prepared on {date} at {time}");
}

TEST(RunE2e, ExampleMakesTheResultBesideTheSourceAndLeavesTheSourceAlone) {
  TempDir dir;
  const fs::path source = dir.path() / "services-agreement.docx";
  fs::copy_file(kExample, source);
  const std::string before = ReadFile(source);

  Ran r = Exec({kBinary.string(), "--batch", "services-agreement.docx"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const fs::path result = dir.path() / "services-agreement - revisions.docx";
  // The final message, and under it where the result went.
  EXPECT_EQ(r.out, "21 Revisions found\nResult: " + result.string() + "\n");
  ASSERT_TRUE(fs::exists(result));
  EXPECT_EQ(ReadFile(source), before) << "the source must be only read";
  EXPECT_EQ(Others(dir.path(), {"services-agreement.docx", "services-agreement - revisions.docx"}),
            std::vector<std::string>{});

  const std::string dump = StableDump(result, dir.path());
  if (std::getenv("MIRABEND_UPDATE_GOLDENS") != nullptr) {
    std::ofstream(kGolden, std::ios::binary) << dump;
  }
  EXPECT_EQ(dump, ReadFile(kGolden)) << "golden " << kGolden;

  // The default name is taken now: the next run chooses "(2)", and a third "(3)".
  Ran again = Exec({kBinary.string(), "--batch", "services-agreement.docx"}, dir.path());
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(fs::exists(dir.path() / "services-agreement - revisions (2).docx"));
  Exec({kBinary.string(), "--batch", "services-agreement.docx"}, dir.path());
  EXPECT_TRUE(fs::exists(dir.path() / "services-agreement - revisions (3).docx"));
  EXPECT_EQ(ReadFile(source), before);
}

TEST(RunE2e, ElementsAndOutputs) {
  struct Case {
    std::vector<std::string> options;
    std::string output;       // -o target in the folder, or "" for the default name
    std::string last_line;    // the message
  } cases[] = {
      {{"--element", "pages"}, "", "Done !!!"},
      {{"--element", "sentences", "--one-per-revision"}, "", "21 Revisions found"},
      {{"--element", "lines"}, "lines.docx", "21 Revisions found"},
      {{}, "drawn.pdf", "21 Revisions found"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    fs::copy_file(kExample, dir.path() / "a.docx");
    std::vector<std::string> args = {kBinary.string(), "--batch"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    if (!c.output.empty()) args.insert(args.end(), {"-o", c.output});
    args.push_back("a.docx");
    Ran r = Exec(args, dir.path());
    SCOPED_TRACE(args.size() > 2 ? args[2] : "");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(c.last_line + "\n"), std::string::npos) << r.out;
    const fs::path result = dir.path() / (c.output.empty() ? "a - revisions.docx" : c.output);
    ASSERT_TRUE(fs::exists(result)) << result;
    if (result.extension() == ".pdf") {
      EXPECT_EQ(ReadFile(result).rfind("%PDF-", 0), 0u);
    } else {
      EXPECT_TRUE(engine::ooxml::ReadDocx(result.string()).ok());
    }
  }
}

TEST(RunE2e, RunsWithoutAResult) {
  TempDir dir;
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      // No file: nothing to attach to.
      {{}, 1, "This program can be run from LibreOffice Writer only !!! (Error # 429)\n"},
      // The insertion point after the last change, search from the cursor, answer No: no result.
      {{"--from-cursor", "--at", "100000", "--answer", "no", "a.docx"}, 1, ""},
  };
  fs::copy_file(kExample, dir.path() / "a.docx");
  for (const Case& c : cases) {
    std::vector<std::string> args = {kBinary.string(), "--batch"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Ran r = Exec(args, dir.path());
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    if (!c.message.empty()) {
      EXPECT_EQ(r.out, c.message);
    }
    EXPECT_EQ(Others(dir.path(), {"a.docx"}), std::vector<std::string>{});
  }
  // The No case asked the question first.
  Ran no = Exec({kBinary.string(), "--batch", "--from-cursor", "--at", "100000", "--answer", "no", "a.docx"}, dir.path());
  EXPECT_NE(no.out.find("You should not have selected this portion of the document ..."), std::string::npos) << no.out;
  // Answering Yes searches the part before the insertion point instead.
  Ran yes = Exec({kBinary.string(), "--batch", "--from-cursor", "--at", "100000", "a.docx"}, dir.path());
  EXPECT_EQ(yes.status, 0) << yes.err;
  EXPECT_NE(yes.out.find("21 Revisions found"), std::string::npos) << yes.out;
}

TEST(RunE2e, BadInputIsOneLineAndStatusTwo) {
  TempDir dir;
  std::ofstream(dir.path() / "text.docx") << "this is not a zip file";
  std::ofstream(dir.path() / "empty.docx");
  // An OLE compound file: the signature of a password-protected document or a .doc.
  std::ofstream(dir.path() / "old.doc", std::ios::binary)
      << std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) << std::string(504, '\0');
  fs::copy_file(kExample, dir.path() / "a.docx");
  std::ofstream(dir.path() / "taken.docx") << "x";
  struct Case {
    std::vector<std::string> args;
    std::string names;  // what the line must name
  } cases[] = {
      {{"text.docx"}, "text.docx"},
      {{"empty.docx"}, "empty.docx"},
      {{"old.doc"}, "old.doc"},
      {{"missing.docx"}, "missing.docx"},
      {{"-o", "taken.docx", "a.docx"}, "taken.docx"},
      {{"-o", "result.txt", "a.docx"}, "result.txt"},
      {{"--select", "9:3", "a.docx"}, "--select"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {kBinary.string(), "--batch"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Ran r = Exec(args, dir.path());
    SCOPED_TRACE(c.names);
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(c.names), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(ReadFile(dir.path() / "taken.docx"), "x");
  EXPECT_EQ(Others(dir.path(), {"text.docx", "empty.docx", "old.doc", "a.docx", "taken.docx"}),
            std::vector<std::string>{});
}

TEST(RunE2e, AFileUriAsADesktopPassesIt) {
  TempDir dir;
  const fs::path source = dir.path() / "a copy é.docx";
  fs::copy_file(kExample, source);
  std::string uri = "file://";
  for (unsigned char c : source.string()) {
    if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_') {
      uri += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      uri += hex;
    }
  }
  Ran r = Exec({kBinary.string(), "--batch", uri}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir.path() / "a copy é - revisions.docx")) << r.out;
  Ran remote = Exec({kBinary.string(), "--batch", "file://elsewhere.example/a.docx"}, dir.path());
  EXPECT_EQ(remote.status, 2);
  EXPECT_NE(remote.err.find("only local files"), std::string::npos) << remote.err;
}

TEST(RunE2e, AFailedWriteIsReportedAndLeavesNothing) {
  TempDir dir;
  const fs::path ro = dir.path() / "read-only";
  fs::create_directory(ro);
  fs::copy_file(kExample, ro / "a.docx");
  fs::permissions(ro, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                          fs::perms::others_read | fs::perms::others_exec);
  // Root writes anywhere; the run goes as an ordinary user then.
  std::vector<std::string> prefix;
  if (::geteuid() == 0) prefix = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
  Ran r = Exec({kBinary.string(), "--batch", "a.docx"}, ro, prefix);
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_NE(r.err.find("a - revisions.docx"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  // The message window says so under the final message, with the reason.
  EXPECT_EQ(r.out.rfind("21 Revisions found\nThe result could not be written: ", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("a - revisions.docx"), std::string::npos) << r.out;
  EXPECT_EQ(Others(ro, {"a.docx"}), std::vector<std::string>{});
}

TEST(RunE2e, CorpusDocumentsRunToAResult) {
  const char* docs[] = {"Aspose.Words-for-.NET/Revisions.docx", "Open-Xml-PowerTools/RA001-Tracked-Revisions-02.docx",
                        "docx4j/sample-docx.docx", "Codeuctivity-OpenXmlPowerTools/006-DeletedTableRow.docx"};
  for (const char* doc : docs) {
    SCOPED_TRACE(doc);
    TempDir dir;
    fs::copy_file(kCorpus / doc, dir.path() / "in.docx");
    const std::string before = ReadFile(dir.path() / "in.docx");
    Ran r = Exec({kBinary.string(), "--batch", "in.docx"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(" Revisions found\n"), std::string::npos) << r.out;
    engine::ooxml::ReadResult result = engine::ooxml::ReadDocx((dir.path() / "in - revisions.docx").string());
    ASSERT_TRUE(result.ok());
    // The heading names the source; notes follow it.
    const std::string dump = engine::model::Dump(*result.document);
    EXPECT_NE(dump.find((dir.path() / "in.docx").string()), std::string::npos);
    EXPECT_TRUE(std::regex_search(dump, std::regex("Page [0-9]+   "))) << dump.substr(0, 400);
    EXPECT_EQ(ReadFile(dir.path() / "in.docx"), before);
  }
}

// The result holds the notes of the text it copied, and not those of the text it did not.
TEST(RunE2e, TheResultKeepsOnlyTheNotesItReferences) {
  TempDir dir;
  fs::copy_file(kCorpus / "Aspose.Words-for-.NET/Revision footnotes.docx", dir.path() / "in.docx");
  Ran r = Exec({kBinary.string(), "--batch", "in.docx"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  engine::ooxml::ReadResult result = engine::ooxml::ReadDocx((dir.path() / "in - revisions.docx").string());
  ASSERT_TRUE(result.ok());
  const engine::model::Document& doc = *result.document;
  std::set<int> referenced;
  doc.main.ForEachRun(0, doc.main.Length(), [&](engine::model::Pos, std::u16string_view text,
                                               const engine::model::Attributes& attrs) {
    if (attrs.note && !attrs.note->endnote && text.find(engine::model::kNoteReference) != std::u16string_view::npos)
      referenced.insert(attrs.note->id);
  });
  ASSERT_FALSE(referenced.empty());
  std::set<int> kept;
  for (const auto& [id, story] : doc.footnotes) kept.insert(id);
  EXPECT_EQ(kept, referenced);
}

// LibreOffice's reading: the text of an ODT and its tracked changes as (kind, author, text).
struct OdtReading {
  std::string text;
  std::vector<std::string> changes;  // "insertion\tAUTHOR\tTEXT", document order of the regions
};

std::string ZipEntry(const fs::path& zip_path, const char* name) {
  int err = 0;
  zip_t* z = zip_open(zip_path.c_str(), ZIP_RDONLY, &err);
  if (z == nullptr) return {};
  std::string out;
  zip_stat_t st;
  if (zip_stat(z, name, 0, &st) == 0) {
    zip_file_t* f = zip_fopen(z, name, 0);
    out.resize(st.size);
    zip_fread(f, out.data(), st.size);
    zip_fclose(f);
  }
  zip_close(z);
  return out;
}

void CollectText(const pugi::xml_node& n, std::string& out) {
  for (pugi::xml_node c : n.children()) {
    if (c.type() == pugi::node_pcdata) out += c.value();
    else if (std::string(c.name()) == "text:tracked-changes") continue;
    else if (std::string(c.name()) == "text:s") out += std::string(std::max(1, c.attribute("text:c").as_int(1)), ' ');
    else if (std::string(c.name()) == "text:tab") out += "\t";
    else CollectText(c, out);
    if (std::string(c.name()) == "text:p" || std::string(c.name()) == "text:h") out += "\n";
  }
}

OdtReading ReadOdt(const fs::path& odt) {
  OdtReading r;
  pugi::xml_document x;
  x.load_string(ZipEntry(odt, "content.xml").c_str());
  pugi::xml_node text = x.child("office:document-content").child("office:body").child("office:text");
  CollectText(text, r.text);
  // Deleted text lives in the change regions; inserted text in the body between change marks.
  std::map<std::string, std::pair<std::string, std::string>> regions;  // id -> kind, author
  for (pugi::xml_node reg : text.child("text:tracked-changes").children("text:changed-region")) {
    for (pugi::xml_node k : reg.children()) {
      const std::string kind = k.name();
      const std::string author = k.child("office:change-info").child_value("dc:creator");
      if (kind == "text:deletion") {
        std::string deleted;
        pugi::xml_document holder;  // the deleted paragraphs, read as a body of their own
        for (pugi::xml_node p : k.children())
          if (std::string(p.name()) != "office:change-info") holder.append_copy(p);
        CollectText(holder, deleted);
        r.changes.push_back("deletion\t" + author + "\t" + deleted);
      } else if (kind == "text:insertion") {
        regions[reg.attribute("text:id").value()] = {"insertion", author};
      }
    }
  }
  // Inserted text: from each text:change-start to its text:change-end, in body order.
  std::string current;
  std::string open_id;
  std::function<void(const pugi::xml_node&)> walk = [&](const pugi::xml_node& n) {
    for (pugi::xml_node c : n.children()) {
      const std::string name = c.name();
      if (name == "text:tracked-changes") continue;
      if (name == "text:change-start" && regions.count(c.attribute("text:change-id").value())) {
        open_id = c.attribute("text:change-id").value();
        current.clear();
      } else if (name == "text:change-end" && c.attribute("text:change-id").value() == open_id && !open_id.empty()) {
        r.changes.push_back("insertion\t" + regions[open_id].second + "\t" + current);
        open_id.clear();
      } else if (c.type() == pugi::node_pcdata) {
        if (!open_id.empty()) current += c.value();
      } else {
        walk(c);
        if (!open_id.empty() && (name == "text:p" || name == "text:h")) current += "\n";
      }
    }
  };
  walk(text);
  return r;
}

// Joins per kind and author, without whitespace: both sides split change regions their own way.
// A text that --list cut at 80 characters ends in "…"; it stands for any continuation.
std::map<std::string, std::string> Joined(const std::vector<std::string>& changes) {
  std::map<std::string, std::string> out;
  for (const std::string& c : changes) {
    const auto t1 = c.find('\t'), t2 = c.find('\t', t1 + 1);
    std::string text = c.substr(t2 + 1);
    text.erase(std::remove_if(text.begin(), text.end(), [](unsigned char ch) { return ch <= ' '; }), text.end());
    out[c.substr(0, t2)] += text;
  }
  return out;
}

TEST(RunE2eWithLibreOffice, ReadsTheExampleAndItsResultAsWeDo) {
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  TempDir dir;
  fs::copy_file(kExample, dir.path() / "example.docx");
  Ran run = Exec({kBinary.string(), "--batch", "example.docx"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  fs::rename(dir.path() / "example - revisions.docx", dir.path() / "result.docx");

  // One LibreOffice process, with a profile of its own, converts both.
  const fs::path profile = dir.path() / "lo-profile";
  Ran lo = Exec({"/usr/bin/soffice", "-env:UserInstallation=file://" + profile.string(), "--headless", "--convert-to",
                "odt", "--outdir", dir.path().string(), "example.docx", "result.docx"},
               dir.path());
  ASSERT_EQ(lo.status, 0) << lo.err;
  const OdtReading example = ReadOdt(dir.path() / "example.odt");
  const OdtReading result = ReadOdt(dir.path() / "result.odt");

  // --list gives the same insertions and deletions, kind, author and text in order.
  Ran list = Exec({kBinary.string(), "--list", "example.docx"}, dir.path());
  ASSERT_EQ(list.status, 0) << list.err;
  std::vector<std::string> ours;
  std::istringstream lines(list.out);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> f;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, '\t');) f.push_back(cell);
    if (f.size() >= 8 && f[1] != "format") ours.push_back(f[1] + "\t" + f[2] + "\t" + f[7]);
  }
  const auto theirs = Joined(example.changes);
  const std::string ellipsis = "\xE2\x80\xA6";
  ASSERT_EQ(Joined(ours).size(), theirs.size());
  for (const auto& [key, joined] : Joined(ours)) {
    ASSERT_TRUE(theirs.count(key)) << key;
    // Each piece between cuts must follow the previous one in LibreOffice's text.
    const std::string& lo = theirs.at(key);
    std::size_t at = 0, from = 0;
    bool cut_before = false;
    while (from <= joined.size()) {
      const std::size_t cut = joined.find(ellipsis, from);
      const std::string piece = joined.substr(from, cut == std::string::npos ? std::string::npos : cut - from);
      const std::size_t found = cut_before ? lo.find(piece, at) : (lo.compare(at, piece.size(), piece) == 0 ? at : std::string::npos);
      ASSERT_NE(found, std::string::npos) << key << ": " << piece << "\nin " << lo;
      at = found + piece.size();
      if (cut == std::string::npos) break;
      cut_before = true;
      from = cut + ellipsis.size();
    }
    if (!cut_before) {
      EXPECT_EQ(at, lo.size()) << key;
    }
  }

  // The result shows the heading, the notes and the copied paragraphs with their marks.
  EXPECT_NE(result.text.find((dir.path() / "example.docx").string()), std::string::npos) << result.text.substr(0, 300);
  EXPECT_NE(result.text.find("This summary of changes has been prepared on"), std::string::npos);
  EXPECT_NE(result.text.find("Page 1   Maria Keller   04.03.2025 09:12:00"), std::string::npos);
  EXPECT_NE(result.text.find("Page 2   Tom Becker   "), std::string::npos);
  const auto joined = Joined(result.changes);
  EXPECT_NE(joined.at("insertion\tTom Becker").find("twenty-four(24)"), std::string::npos);
  EXPECT_NE(joined.at("deletion\tMaria Keller").find("London"), std::string::npos);
}

// Dates as written through a whole run: the result's marks keep the fraction of a second and
// the zone byte for byte; the note shows the local time of a zoned instant (TZ Asia/Tokyo,
// +09:00) and Word's "Z" dates as written.
TEST(RunE2e, DatesKeepTheirZoneAndFractionAndNotesShowLocalTime) {
  TempDir dir;
  engine::model::Document doc =
      engine::model::ParseFixture("One [+Ann@2024-03-01T10:00:00:zoned] two [-Bob@2024-03-01T10:00:00:word].¶");
  doc.main.MapAttrs(0, doc.main.Length(), [](const engine::model::AttrPtr& a) {
    if (!a->insertion) return a;
    auto mark = std::make_shared<engine::model::RevisionMark>(*a->insertion);
    mark->date->fraction = "25";
    mark->date->zone = "+02:00";
    mark->date_text = "2024-03-01T10:00:00.25+02:00";
    auto out = std::make_shared<engine::model::Attributes>(*a);
    out->insertion = mark;
    return engine::model::AttrPtr(out);
  });
  ASSERT_FALSE(engine::ooxml::WriteDocx(doc, (dir.path() / "dates.docx").string()));
  Ran r = Exec({kBinary.string(), "--batch", "--one-per-revision", "-o", "out.docx", "dates.docx"}, dir.path(),
               {"/usr/bin/env", "TZ=Asia/Tokyo"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string xml = ZipEntry(dir.path() / "out.docx", "word/document.xml");
  EXPECT_NE(xml.find("w:author=\"Ann\" w:date=\"2024-03-01T10:00:00.25+02:00\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("w:author=\"Bob\" w:date=\"2024-03-01T10:00:00Z\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("Page 1   Ann   01.03.2024 17:00:00"), std::string::npos) << "10:00 at +02:00 is 17:00 in Tokyo";
  EXPECT_NE(xml.find("Page 1   Bob   01.03.2024 10:00:00"), std::string::npos) << "a Z date as written";
}

// The result is the same with any number of threads: a document of many pages, whose notes
// name the pages of their revisions, run with one thread and with four.
TEST(RunE2e, AnyNumberOfJobsGivesTheSameResult) {
  TempDir dir;
  std::string notation;
  for (int i = 0; i < 300; ++i)
    notation += "Paragraph " + std::to_string(i) +
                " of plain words, long enough to wrap once in the column of the page it stands on, and on "
                "[+Ann@2024-03-01T10:00:00:inserted] and [-Bob@2024-03-02T11:00:00:deleted] words.¶";
  ASSERT_FALSE(engine::ooxml::WriteDocx(engine::model::ParseFixture(notation), (dir.path() / "many.docx").string()));
  std::string dumps[2];
  std::map<std::string, std::string> parts[2];  // every part, the time of preparation put in words
  for (int k = 0; k < 2; ++k) {
    const std::string jobs = k == 0 ? "1" : "4", out = "jobs" + jobs + ".docx";
    Ran r = Exec({kBinary.string(), "--batch", "--jobs", jobs, "-o", out, "many.docx"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    dumps[k] = StableDump(dir.path() / out, dir.path());
    int err = 0;
    zip_t* z = zip_open((dir.path() / out).c_str(), ZIP_RDONLY, &err);
    ASSERT_NE(z, nullptr);
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
      const char* name = zip_get_name(z, static_cast<zip_uint64_t>(i), 0);
      const std::string bytes = ZipEntry(dir.path() / out, name);
      parts[k][name] = std::regex_replace(
          std::regex_replace(bytes, std::regex("prepared on [0-9.]+ at [0-9:]+"), "prepared on {date} at {time}"),
          std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z"), "{now}");
    }
    zip_close(z);
  }
  EXPECT_NE(dumps[0].find("Page 8 "), std::string::npos) << "the notes name later pages";
  EXPECT_EQ(dumps[1], dumps[0]);
  EXPECT_EQ(parts[1], parts[0]);
}

}  // namespace

namespace {

// `file` of the corpus run in `dir` as "in.docx", one copy per change, into "result.docx".
Ran RunOnCorpusCopy(const TempDir& dir, const char* file) {
  fs::copy_file(kCorpus / file, dir.path() / "in.docx");
  return Exec({kBinary.string(), "--batch", "--one-per-revision", "-o", "result.docx", "in.docx"}, dir.path());
}

// The text of the main story of the result in `dir`.
std::string ResultText(const TempDir& dir) {
  engine::ooxml::ReadResult read = engine::ooxml::ReadDocx((dir.path() / "result.docx").string());
  EXPECT_TRUE(read.ok());
  if (!read.ok()) return {};
  const engine::model::Story& main = read.document->main;
  return engine::model::Utf16ToUtf8(main.Text(0, main.Length()));
}

// Every w:txbxContent of a part, serialised, in document order, without the revisions' ids
// (which the writer numbers anew across the result).
std::vector<std::string> TextBoxXml(const std::string& part) {
  pugi::xml_document xml;
  EXPECT_TRUE(xml.load_string(part.c_str()));
  std::vector<std::string> out;
  for (pugi::xpath_node n : xml.select_nodes("//w:txbxContent")) {
    for (pugi::xpath_node mark : n.node().select_nodes(".//w:ins | .//w:del | .//w:rPrChange | .//w:pPrChange"))
      mark.node().remove_attribute("w:id");
    std::ostringstream s;
    n.node().print(s, "", pugi::format_raw);
    out.push_back(s.str());
  }
  return out;
}

}  // namespace

// Changes in a header, a footnote, an endnote and text boxes (a document from Word): counted,
// noted after the main text's with their story named, copied with their paragraph and its
// revision marks; LibreOffice reads those marks back in the result with their author.
TEST(RunE2eWithLibreOffice, ChangesInNotesAndHeadersAreNotedAndCarried) {
  TempDir dir;
  Ran r = RunOnCorpusCopy(dir, "Open-XML-SDK/Comment042.docx");
  ASSERT_EQ(r.status, 0) << r.err;
  // 6 in the main text, 1 in the footnote, 7 in the endnote, 1 each in the header, the footer
  // and the two text boxes (each a DrawingML shape with its VML fallback, counted once).
  EXPECT_NE(r.out.find("18 Revisions found\n"), std::string::npos) << r.out;

  const std::string text = ResultText(dir);
  std::vector<std::string> notes;
  const std::regex note("(Footnote|Endnote|Header|Footer|Text box)[^:]*: Page [0-9]+   Arman Aghaei   [0-9.]+ [0-9]{2}:[0-9]{2}:[0-9]{2}");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), note); it != std::sregex_iterator(); ++it)
    notes.push_back(it->str());
  const std::string by = ": Page 1   Arman Aghaei   05.05.2011 ";
  EXPECT_EQ(notes, (std::vector<std::string>{"Footnote 1" + by + "15:23:00", "Endnote 1" + by + "15:23:00",
                                             "Endnote 1" + by + "15:29:00", "Endnote 1" + by + "15:29:00",
                                             "Endnote 1" + by + "15:33:00", "Endnote 1" + by + "15:29:00",
                                             "Endnote 1" + by + "15:29:00", "Header (page 1)" + by + "15:20:00", "Text box 1" + by + "15:33:00",
                                             "Text box 2" + by + "15:33:00"}));
  // The main text's notes come first, as before.
  EXPECT_LT(text.find("Page 1   Arman Aghaei   05.05.2011 15:36:00"), text.find("Footnote 1"));

  // The stories' changes stand in the result's XML as insertions and deletions.
  pugi::xml_document xml;
  ASSERT_TRUE(xml.load_string(ZipEntry(dir.path() / "result.docx", "word/document.xml").c_str()));
  std::string inserted, deleted;
  for (pugi::xpath_node n : xml.select_nodes("//w:ins//w:t")) inserted += n.node().child_value();
  for (pugi::xpath_node n : xml.select_nodes("//w:del//w:delText")) deleted += n.node().child_value();
  for (const char* s : {"sdfasdfasdfsadf", "=rand()", "erall ", "sadfasdfsadf"})
    EXPECT_NE(inserted.find(s), std::string::npos) << s;
  EXPECT_NE(deleted.find("blocks. When you"), std::string::npos) << deleted;
  // The footnote's own mark became its number.
  EXPECT_NE(text.find("Footnote 1" + by + "15:23:001 sdfasdfasdfsadf"), std::string::npos);

  if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  const fs::path profile = dir.path() / "lo-profile";
  Ran lo = Exec({"/usr/bin/soffice", "-env:UserInstallation=file://" + profile.string(), "--headless", "--convert-to",
                 "odt", "--outdir", dir.path().string(), "result.docx"},
                dir.path());
  ASSERT_EQ(lo.status, 0) << lo.err;
  const auto theirs = Joined(ReadOdt(dir.path() / "result.odt").changes);
  // One author, both kinds, and the stories' changes among them.
  std::set<std::string> keys;
  for (const auto& [key, joined] : theirs) keys.insert(key);
  EXPECT_EQ(keys, (std::set<std::string>{"deletion\tArman Aghaei", "insertion\tArman Aghaei"}));
  for (const char* s : {"sdfasdfasdfsadf", "=rand()", "sadfasdfsadf"})
    EXPECT_NE(theirs.at("insertion\tArman Aghaei").find(s), std::string::npos) << s;
  EXPECT_NE(theirs.at("deletion\tArman Aghaei").find("blocks.Whenyou"), std::string::npos);
}

// Changes inside a text box (a DrawingML shape with its VML fallback, from Word): counted once,
// noted after the main text's as "Text box 1" on the shape's page with the box's paragraph and
// its marks, listed with their story; the main text's copy keeps the shape as the source has it.
TEST(RunE2e, ChangesInATextBoxAreCountedOnceNotedAndListed) {
  TempDir dir;
  Ran r = RunOnCorpusCopy(dir, "Open-Xml-PowerTools/WC066-Textbox-Before-Ins-Mod.docx");
  ASSERT_EQ(r.status, 0) << r.err;
  // The shape's own insertion in the main text; the box's insertion and its paragraph mark's
  // formatting change.
  EXPECT_NE(r.out.find("3 Revisions found\n"), std::string::npos) << r.out;
  const std::string text = ResultText(dir);
  const std::string note = "Text box 1: Page 1   Eric White   11.06.2017 06:37:00This is a test.\r";
  EXPECT_NE(text.find(note), std::string::npos) << text;
  EXPECT_EQ(text.find("Text box 2"), std::string::npos) << text;
  EXPECT_LT(text.find("Page 1   Eric White"), text.find("Text box 1"));

  // The main text's copy keeps the shape's XML as the source has it.
  const std::string source = ZipEntry(dir.path() / "in.docx", "word/document.xml");
  const std::string result = ZipEntry(dir.path() / "result.docx", "word/document.xml");
  const std::vector<std::string> theirs = TextBoxXml(source), ours = TextBoxXml(result);
  ASSERT_EQ(theirs.size(), 2u);  // the DrawingML box and its VML fallback
  for (const std::string& box : theirs) EXPECT_NE(std::find(ours.begin(), ours.end(), box), ours.end()) << box;
  // The box's paragraph copied after its note carries its insertion.
  pugi::xml_document xml;
  ASSERT_TRUE(xml.load_string(result.c_str()));
  std::string inserted;
  for (pugi::xpath_node n : xml.select_nodes("/w:document/w:body/w:p/w:ins//w:t")) inserted += n.node().child_value();
  EXPECT_NE(inserted.find("This is a test."), std::string::npos) << inserted;

  Ran list = Exec({kBinary.string(), "--list", "--author", "Eric White", "--kind", "insertion", "in.docx"}, dir.path());
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.out,
            "1\tinsertion\tEric White\t2017-06-11T06:37:00Z\t1\t0\t1\t\xE2\x97\x86\tmain\t\n"
            "2\tinsertion\tEric White\t2017-06-11T06:37:00Z\t1\t0\t15\tThis is a test.\ttext box 1\t\n");
}

