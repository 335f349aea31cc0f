// What we read of each document's tracked changes equals what pandoc reads: for every corpus
// document, the inserted and the deleted text of each author in document order, runs joined
// (whitespace removed on both sides: pandoc turns tabs and breaks into spaces and merges
// them). pandoc's own golden readings of its test documents are checked the same way, and
// their accepted and rejected texts against ours.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/ooxml/docx_reader.h"

namespace {

using namespace engine::model;

// "insertion author" -> text
using Revisions = std::map<std::string, std::string>;

struct Reading {
  Revisions revisions;
  std::string text;  // whole text (whitespace removed), pandoc only
};

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

Reading RunPandoc(const std::string& args) {
  std::string filter = std::string(MIRABEND_SOURCE_DIR) + "/tests/engine/ooxml/pandoc_revisions.lua";
  std::string cmd = "pandoc " + args + " -t plain -o /dev/null -L " + Quote(filter) + " 2>/dev/null";
  Reading r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::string all;
  char buf[65536];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) all.append(buf, n);
  pclose(p);
  std::size_t at = 0;
  while (at < all.size()) {
    std::size_t nl = all.find('\n', at);
    if (nl == std::string::npos) nl = all.size();
    std::string line = all.substr(at, nl - at);
    at = nl + 1;
    std::vector<std::string> f;
    std::size_t s = 0;
    for (;;) {
      std::size_t t = line.find('\t', s);
      f.push_back(line.substr(s, t == std::string::npos ? std::string::npos : t - s));
      if (t == std::string::npos) break;
      s = t + 1;
    }
    if (f[0] == "R" && f.size() == 4) r.revisions[f[1] + " " + f[2]] += f[3];
    if (f[0] == "T" && f.size() == 2) r.text = f[1];
  }
  return r;
}

bool Invisible(char32_t c) {
  return c == ' ' || c == kTab || c == kLineBreak || c == kPageBreak || c == kColumnBreak || c == kParagraphMark ||
         c == kCellOrRowMark || c == kObjectChar || c == kNoteReference || c == '\n' || c == '\r' || c == '\f' ||
         c == '\v';
}

// Our reading, with each note's text at its reference, as pandoc places it.
struct Ours {
  Revisions revisions;
  std::string accepted, rejected;
};

void Walk(const Document& doc, const Story& story, Ours& out, int depth) {
  for (Pos p = 0; p < story.Length(); ++p) {
    char32_t c = story.CharAt(p);
    const Attributes& a = *story.AttrsAt(p);
    if (c >= 0xD800 && c < 0xDC00 && p + 1 < story.Length()) {
      char32_t lo = story.CharAt(p + 1);
      if (lo >= 0xDC00 && lo < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
        ++p;
      }
    }
    if (c == kNoteReference && a.note && depth == 0) {
      const auto& notes = a.note->endnote ? doc.endnotes : doc.footnotes;
      auto it = notes.find(a.note->id);
      if (it != notes.end()) Walk(doc, it->second, out, depth + 1);
      continue;
    }
    if (Invisible(c)) continue;
    std::string u;
    AppendUtf8(u, c);
    if (a.insertion) out.revisions["insertion " + a.insertion->author] += u;
    if (a.deletion) out.revisions["deletion " + a.deletion->author] += u;
    if (!a.deletion) out.accepted += u;
    if (!a.insertion) out.rejected += u;
  }
}

Ours ReadOurs(const std::string& path) {
  auto result = engine::ooxml::ReadDocx(path);
  Ours out;
  if (!result.ok()) {
    ADD_FAILURE() << result.error->ToString();
    return out;
  }
  Walk(*result.document, result.document->main, out, 0);
  return out;
}

std::string Show(const Revisions& r) {
  std::string s;
  for (const auto& [k, v] : r) s += "  " + k + ": " + v + "\n";
  return s;
}

std::vector<std::string> CorpusFiles() {
  std::vector<std::string> out;
  std::ifstream manifest(std::string(MIRABEND_CORPUS_DIR) + "/MANIFEST.tsv");
  std::string line;
  std::getline(manifest, line);
  while (std::getline(manifest, line)) {
    std::string file = line.substr(0, line.find('\t'));
    if (!file.empty()) out.push_back(file);
  }
  return out;
}

// Documents where pandoc's reading is wrong, and why. The comparison is skipped for these only.
const std::map<std::string, std::string> kPandocWrong = {
};

class PandocCorpus : public testing::TestWithParam<std::string> {};

TEST_P(PandocCorpus, SameRevisionText) {
  auto wrong = kPandocWrong.find(GetParam());
  if (wrong != kPandocWrong.end()) GTEST_SKIP() << wrong->second;
  std::string path = std::string(MIRABEND_CORPUS_DIR) + "/" + GetParam();
  Ours ours = ReadOurs(path);
  Reading theirs = RunPandoc("--track-changes=all " + Quote(path));
  EXPECT_EQ(Show(ours.revisions), Show(theirs.revisions));
}

std::string CaseName(const testing::TestParamInfo<std::string>& info) {
  std::string s;
  for (char c : info.param) s += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return s + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(All, PandocCorpus, testing::ValuesIn(CorpusFiles()), CaseName);

// pandoc's golden readings of its own test documents.
struct Golden {
  const char* docx;
  const char* native;
  enum { All, Accept, Reject } mode;
};

const Golden kGoldens[] = {
    {"track_changes_insertion.docx", "track_changes_insertion_accept.native", Golden::Accept},
    {"track_changes_insertion.docx", "track_changes_insertion_reject.native", Golden::Reject},
    {"track_changes_insertion.docx", "track_changes_insertion_all.native", Golden::All},
    {"track_changes_deletion.docx", "track_changes_deletion_accept.native", Golden::Accept},
    {"track_changes_deletion.docx", "track_changes_deletion_reject.native", Golden::Reject},
    {"track_changes_deletion.docx", "track_changes_deletion_all.native", Golden::All},
    {"track_changes_move.docx", "track_changes_move_accept.native", Golden::Accept},
    {"track_changes_move.docx", "track_changes_move_reject.native", Golden::Reject},
    {"track_changes_move.docx", "track_changes_move_all.native", Golden::All},
    {"paragraph_insertion_deletion.docx", "paragraph_insertion_deletion_accept.native", Golden::Accept},
    {"paragraph_insertion_deletion.docx", "paragraph_insertion_deletion_reject.native", Golden::Reject},
    {"paragraph_insertion_deletion.docx", "paragraph_insertion_deletion_all.native", Golden::All},
    {"track_changes_scrubbed_metadata.docx", "track_changes_scrubbed_metadata.native", Golden::All},
    {"track_changes_latex.docx", "historical-track_changes_latex_all.native", Golden::All},
};

TEST(PandocGoldens, MatchOurReading) {
  for (const Golden& g : kGoldens) {
    SCOPED_TRACE(g.native);
    Ours ours = ReadOurs(std::string(MIRABEND_CORPUS_DIR) + "/pandoc/" + g.docx);
    Reading golden = RunPandoc("-f native " + Quote(std::string(MIRABEND_CORPUS_DIR) + "/pandoc-expected/" + g.native));
    ASSERT_FALSE(golden.text.empty()) << "pandoc could not read the golden file";
    switch (g.mode) {
      case Golden::All: EXPECT_EQ(Show(ours.revisions), Show(golden.revisions)); break;
      case Golden::Accept: EXPECT_EQ(ours.accepted, golden.text); break;
      case Golden::Reject: EXPECT_EQ(ours.rejected, golden.text); break;
    }
  }
}

}  // namespace
