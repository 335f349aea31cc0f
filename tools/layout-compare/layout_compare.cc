// Compares our layout of .docx files with LibreOffice's, and with Word's own page breaks where a
// file carries them.
//
//   mirabend_layout_compare [--pdf-dir DIR] [--soffice PATH] [--group NAME] FILE.docx|DIR ... [--group NAME ...]
//
// Every file is laid out by the engine and converted to PDF by one `soffice --headless` process
// (its own profile; PDFs already in --pdf-dir are reused). LibreOffice's pages and lines are
// read back with pdftotext. Texts are aligned character by character (white space ignored), so
// that each paragraph, revision and line of ours finds its place in LibreOffice's pages.
//
// Per document and per group it reports: page counts equal; share of paragraphs starting on the
// same page; share of revisions starting on the same page; share of lines breaking after the
// same word (lines that wrap inside a paragraph, in either layout); and, where the file has
// w:lastRenderedPageBreak or docProps/app.xml Pages, the agreement with Word's pages.
// Groups: files given after "--group NAME" belong to NAME; a corpus group is split into its
// multi-page documents (more than one page in either layout) and the rest.

#include <pugixml.hpp>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <unordered_map>
#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/layout/text_layout.h"
#include "engine/model/text.h"
#include "engine/ooxml/docx_reader.h"

namespace fs = std::filesystem;
using engine::model::Pos;

namespace {

// A text as a stream of non-space characters, each with the page it stands on.
struct Stream {
  std::u32string chars;
  std::vector<int> page;
  std::vector<char> line_end;  // the character ends a line (LibreOffice) or a soft-wrapped line
};

bool IsSpaceLike(char32_t c) {
  return c <= 0x20 || c == 0xA0 || c == 0x2002 || c == 0x2003 || c == 0x2009 || c == 0x200B || c == 0xFEFF ||
         c == 0x00AD || c == 0x2028 || c == 0x2029;
}

// Letters that PDF text extraction and the story may spell differently.
void AppendNormalised(std::u32string& out, char32_t c) {
  switch (c) {
    case 0xFB00: out += U"ff"; return;
    case 0xFB01: out += U"fi"; return;
    case 0xFB02: out += U"fl"; return;
    case 0xFB03: out += U"ffi"; return;
    case 0xFB04: out += U"ffl"; return;
    case 0x2018: case 0x2019: out += U'\''; return;
    case 0x201C: case 0x201D: out += U'"'; return;
    case 0x2013: case 0x2014: case 0x2011: case 0x1E: out += U'-'; return;
    // Arabic: the text of a lam-alef ligature comes out of the PDF in the wrong order (lam
    // and alef swapped), so alefs are left out on both sides; so are the kashidas justification
    // inserts and the vowel marks.
    case 0x0622: case 0x0623: case 0x0625: case 0x0627: case 0x0640: return;
    default:
      if ((c >= 0x064B && c <= 0x065F) || c == 0x0670) return;
      out += c;
  }
}

std::u32string Utf8To32(const std::string& s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp;
    int n;
    if (c < 0x80) { cp = c; n = 1; }
    else if ((c >> 5) == 6) { cp = c & 0x1F; n = 2; }
    else if ((c >> 4) == 14) { cp = c & 0x0F; n = 3; }
    else { cp = c & 0x07; n = 4; }
    for (int k = 1; k < n && i + static_cast<std::size_t>(k) < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
    out += cp;
    i += static_cast<std::size_t>(n);
  }
  return out;
}

// Runs `argv` (found on PATH) without a shell, its standard error discarded; returns what it
// writes to standard output ("" when it cannot be started) and sets `status` to its exit status.
std::string Run(const std::vector<std::string>& argv, int* status = nullptr) {
  std::string out;
  if (status) *status = -1;
  int pipe_fd[2];
  if (pipe(pipe_fd) != 0) return out;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fd[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fd[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fd[1]);
  if (spawned == 0) {
    char buf[65536];
    ssize_t n;
    while ((n = read(pipe_fd[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  }
  close(pipe_fd[0]);
  if (spawned != 0) return out;
  int st = 0;
  while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

bool IsRightToLeft(char32_t c) { return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFEFC); }

// Characters without a direction of their own: they take the direction of the text around them.
bool IsNeutral(char32_t c) {
  return c <= 0x20 || (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
         (c >= 0x7B && c <= 0xBF) || (c >= 0x2000 && c <= 0x206F);
}

// One line of the PDF from left to right, in reading order: the bidirectional algorithm
// undone for the two levels a line of right-to-left text has. A line mostly right to left is
// reversed, and the left-to-right stretches in it (Latin words, numbers, with the neutrals
// between them) are turned back; in a line mostly left to right only the right-to-left
// stretches are reversed.
std::u32string VisualToLogical(const std::u32string& line) {
  int rtl = 0, ltr = 0;
  for (char32_t c : line) {
    if (IsRightToLeft(c)) ++rtl;
    else if (!IsNeutral(c)) ++ltr;
  }
  if (rtl == 0) return line;
  const bool base_rtl = rtl >= ltr;
  std::u32string out = line;
  if (base_rtl) std::reverse(out.begin(), out.end());
  // Reverse every run that goes against the base direction: from a strong character of the
  // other direction to the last one before a strong character of the base direction.
  auto against = [&](char32_t c) { return !IsNeutral(c) && IsRightToLeft(c) != base_rtl; };
  auto with_base = [&](char32_t c) { return !IsNeutral(c) && IsRightToLeft(c) == base_rtl; };
  std::size_t i = 0;
  while (i < out.size()) {
    if (!against(out[i])) {
      ++i;
      continue;
    }
    std::size_t last = i, j = i;
    while (j < out.size() && !with_base(out[j])) {
      if (against(out[j])) last = j;
      ++j;
    }
    std::reverse(out.begin() + static_cast<std::ptrdiff_t>(i), out.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    i = last + 1;
  }
  return out;
}

// The PDF's text with lines whole: pages end with a form feed, lines with a newline. The raw
// text (content stream order) splits a line at every change of direction, so for right-to-left
// text the lines are read from the word boxes instead, left to right, and put in reading order.
std::u32string PdfText(const fs::path& pdf) {
  std::u32string raw = Utf8To32(Run({"pdftotext", "-raw", "-enc", "UTF-8", pdf.string(), "-"}));
  if (std::none_of(raw.begin(), raw.end(), IsRightToLeft)) return raw;
  std::string xml = Run({"pdftotext", "-bbox-layout", "-enc", "UTF-8", pdf.string(), "-"});
  pugi::xml_document doc;
  if (!doc.load_buffer(xml.data(), xml.size())) return raw;
  std::u32string out;
  for (const pugi::xpath_node& page : doc.select_nodes("//*[local-name()='page']")) {
    for (const pugi::xpath_node& line : page.node().select_nodes(".//*[local-name()='line']")) {
      std::u32string text;
      for (pugi::xml_node word : line.node().children()) {
        if (std::string(word.name()).find("word") == std::string::npos) continue;
        if (!text.empty()) text += U' ';
        text += Utf8To32(word.text().get());
      }
      // Embedding marks carry no text.
      std::u32string plain;
      for (char32_t c : text)
        if (c < 0x202A || c > 0x202E) plain += c;
      out += VisualToLogical(plain);
      out += U'\n';
    }
    out += U'\f';
  }
  return out;
}

// LibreOffice's layout from its PDF: pages split by form feeds, lines by newlines.
std::optional<Stream> ReadPdf(const fs::path& pdf) {
  if (!fs::exists(pdf)) return std::nullopt;
  Stream s;
  int page = 1;
  std::u32string t = PdfText(pdf);
  for (char32_t c : t) {
    if (c == U'\f') {
      if (!s.line_end.empty()) s.line_end.back() = 1;
      ++page;
      continue;
    }
    if (c == U'\n') {
      if (!s.line_end.empty()) s.line_end.back() = 1;
      continue;
    }
    if (IsSpaceLike(c)) continue;
    std::size_t before = s.chars.size();
    AppendNormalised(s.chars, c);
    for (std::size_t k = before; k < s.chars.size(); ++k) {
      s.page.push_back(page);
      s.line_end.push_back(0);
    }
  }
  // pdftotext ends the last page with a form feed too.
  return s;
}

int PdfPages(const fs::path& pdf) {
  std::string info = Run({"pdfinfo", pdf.string()});
  auto at = info.find("Pages:");
  if (at == std::string::npos) return 0;
  return std::atoi(info.c_str() + at + 6);
}

// Word's pages as the file records them: document.xml text, with a new page at every
// w:lastRenderedPageBreak (consecutive ones without text between count once).
std::optional<Stream> ReadWordBreaks(const fs::path& docx, int& breaks) {
  breaks = 0;
  int err = 0;
  zip_t* z = zip_open(docx.string().c_str(), ZIP_RDONLY, &err);
  if (!z) return std::nullopt;
  zip_stat_t st;
  std::string xml;
  if (zip_stat(z, "word/document.xml", 0, &st) == 0) {
    zip_file_t* f = zip_fopen(z, "word/document.xml", 0);
    if (f) {
      xml.resize(st.size);
      zip_fread(f, xml.data(), st.size);
      zip_fclose(f);
    }
  }
  zip_close(z);
  if (xml.empty()) return std::nullopt;
  pugi::xml_document doc;
  if (!doc.load_buffer(xml.data(), xml.size())) return std::nullopt;
  Stream s;
  int page = 1;
  bool text_since = true;
  struct Walker : pugi::xml_tree_walker {
    Stream* s;
    int* page;
    bool* text_since;
    int* breaks;
    bool for_each(pugi::xml_node& n) override {
      std::string name = n.name();
      if (name == "w:lastRenderedPageBreak") {
        if (*text_since) {
          ++*page;
          ++*breaks;
        }
        *text_since = false;
      } else if (name == "w:t" || name == "w:delText") {
        for (char32_t c : Utf8To32(n.text().get())) {
          if (IsSpaceLike(c)) continue;
          std::size_t before = s->chars.size();
          AppendNormalised(s->chars, c);
          for (std::size_t k = before; k < s->chars.size(); ++k) {
            s->page.push_back(*page);
            s->line_end.push_back(0);
          }
          *text_since = true;
        }
      }
      return true;
    }
  } w;
  w.s = &s;
  w.page = &page;
  w.text_since = &text_since;
  w.breaks = &breaks;
  doc.child("w:document").child("w:body").traverse(w);
  if (breaks == 0) return std::nullopt;
  return s;
}

// For each character of `a`, the index of the same character in `b`, or -1. Both are mostly the
// same text in mostly the same order; where they part, the next characters of `a` are looked up
// in an index of `b`'s k-grams: the nearest occurrence ahead, else a unique one behind (text
// that the other layout puts elsewhere, such as table cells or notes).
std::vector<int> Align(const std::u32string& a, const std::u32string& b) {
  constexpr std::size_t kGram = 12;
  auto hash = [](const char32_t* p) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t k = 0; k < kGram; ++k) h = (h ^ p[k]) * 1099511628211ull;
    return h;
  };
  std::unordered_map<std::uint64_t, std::vector<int>> index;
  if (b.size() >= kGram)
    for (std::size_t j = 0; j + kGram <= b.size(); ++j) index[hash(b.data() + j)].push_back(static_cast<int>(j));
  std::vector<int> map(a.size(), -1);
  std::size_t i = 0, j = 0;
  while (i < a.size()) {
    if (j < b.size() && a[i] == b[j]) {
      map[i++] = static_cast<int>(j++);
      continue;
    }
    if (i + kGram > a.size()) {
      // Fewer than k characters left (a short document): their next occurrence ahead, whole.
      const std::size_t rest = a.size() - i;
      const std::size_t at = rest >= 4 ? b.find(std::u32string_view(a).substr(i), j) : std::u32string::npos;
      if (at != std::u32string::npos) {
        j = at;
        continue;
      }
      ++i;
      continue;
    }
    auto it = index.find(hash(a.data() + i));
    int to = -1;
    if (it != index.end()) {
      const auto& v = it->second;
      auto ahead = std::lower_bound(v.begin(), v.end(), static_cast<int>(j));
      // A repeated k-gram far ahead is more likely another occurrence than this one.
      if (ahead != v.end() && (*ahead - static_cast<int>(j) < 3000 || v.size() == 1)) to = *ahead;
      else if (v.size() == 1) to = v.front();
      if (to >= 0 && b.compare(static_cast<std::size_t>(to), kGram, a, i, kGram) != 0) to = -1;
    }
    if (to >= 0 && static_cast<std::size_t>(to) != j) {
      j = static_cast<std::size_t>(to);
      continue;
    }
    ++i;  // a character the other layout does not show (or shows differently)
  }
  return map;
}

// The visible characters of a story as a stream's characters.
std::u32string StoryChars(const engine::model::Story& story) {
  std::u32string out;
  const std::u16string text = story.Text(0, story.Length());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (!IsSpaceLike(c)) AppendNormalised(out, c);
  }
  return out;
}

// LibreOffice sets endnotes on pages of their own after the text, where Word sets them right
// after the last paragraph. The pages at the end of LibreOffice's layout that hold the
// document's endnotes and nothing else; 0 when there are none.
int EndnoteOnlyPages(const engine::model::Document& doc, const Stream& lo, int lo_pages) {
  std::u32string notes;
  for (const auto& [id, story] : doc.endnotes)
    if (id > 0) notes += StoryChars(story);
  if (notes.empty()) return 0;
  int count = 0;
  std::size_t end = lo.chars.size();
  for (int page = lo_pages; page > 1; --page) {
    std::size_t begin = end;
    while (begin > 0 && lo.page[begin - 1] == page) --begin;
    if (begin == end) break;  // a blank page, or one without text
    // The notes' numbers stand on LibreOffice's pages but not in their stories.
    std::size_t found = 0;
    for (int m : Align(lo.chars.substr(begin, end - begin), notes)) found += m >= 0 ? 1 : 0;
    if (found * 10 < (end - begin) * 9) break;
    ++count;
    end = begin;
  }
  return count;
}

// The break type of the section that position `p` of the main story stands in: that of the
// first mark at or after it that ends a section.
engine::model::SectionBreak SectionTypeAt(const engine::model::Story& story, Pos p) {
  std::optional<engine::model::SectionBreak> type;
  story.ForEachRun(p, story.Length(), [&](Pos, std::u16string_view, const engine::model::Attributes& a) {
    if (!type && a.mark && a.mark->para && a.mark->para->section) type = a.mark->para->section->type;
  });
  return type.value_or(engine::model::SectionBreak::NextPage);
}

// The text of each page (1-based; [0] unused).
std::vector<std::u32string> PageTexts(const Stream& s, int pages) {
  std::vector<std::u32string> out(static_cast<std::size_t>(std::max(pages, 0)) + 1);
  for (std::size_t i = 0; i < s.chars.size(); ++i)
    if (s.page[i] >= 1 && s.page[i] <= pages) out[static_cast<std::size_t>(s.page[i])] += s.chars[i];
  return out;
}

// The blank pages LibreOffice inserts of itself: the pages of `full` (converted with them) that
// `skipped` (converted without them) does not have.
std::vector<int> InsertedBlankPages(const Stream& full, int full_pages, const Stream& skipped, int skipped_pages) {
  const auto a = PageTexts(full, full_pages), b = PageTexts(skipped, skipped_pages);
  std::vector<int> out;
  std::size_t j = 1;
  for (std::size_t i = 1; i < a.size(); ++i) {
    if (j < b.size() && a[i] == b[j]) {
      ++j;
      continue;
    }
    if (a[i].empty()) out.push_back(static_cast<int>(i));
  }
  return out;
}

// LibreOffice inserts a blank page before a section that starts on an odd or even page where
// the page would have the other parity, as Word does; it also inserts one where a section
// restarts its page numbers on a page whose parity the new number does not have, which Word
// does not. The `inserted` blank pages of the second kind (before text that, by `map` from
// ours, stands in a section of another break type) are taken out of `lo`; returns how many.
int DropNumberingBlankPages(Stream& lo, int lo_pages, const std::vector<int>& inserted, const std::vector<int>& map,
                            const std::vector<Pos>& char_pos, const engine::model::Story& story) {
  if (inserted.empty()) return 0;
  std::vector<int> ours_of(lo.chars.size(), -1);
  for (std::size_t k = 0; k < map.size(); ++k)
    if (map[k] >= 0) ours_of[static_cast<std::size_t>(map[k])] = static_cast<int>(k);
  std::vector<int> drop_before(static_cast<std::size_t>(lo_pages) + 2, 0);  // pages dropped before page n
  for (int page : inserted) {
    // The text that follows: its first characters that ours has.
    auto first = std::find_if(lo.page.begin(), lo.page.end(), [&](int pg) { return pg > page; });
    int next = -1;
    for (auto i = static_cast<std::size_t>(first - lo.page.begin()); i < lo.chars.size() && next < 0; ++i)
      next = ours_of[i];
    if (next < 0) continue;
    const auto type = SectionTypeAt(story, char_pos[static_cast<std::size_t>(next)]);
    if (type == engine::model::SectionBreak::OddPage || type == engine::model::SectionBreak::EvenPage) continue;
    for (int pg = page + 1; pg <= lo_pages + 1; ++pg) ++drop_before[static_cast<std::size_t>(pg)];
  }
  for (int& pg : lo.page) pg -= drop_before[static_cast<std::size_t>(pg)];
  return drop_before.back();
}

struct Share {
  long same = 0, total = 0;
  void Add(bool ok) {
    ++total;
    if (ok) ++same;
  }
  void Add(const Share& o) {
    same += o.same;
    total += o.total;
  }
  double Percent() const { return total ? 100.0 * static_cast<double>(same) / static_cast<double>(total) : 100.0; }
  std::string Text() const {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%5.1f%% (%ld/%ld)", Percent(), same, total);
    return buf;
  }
};

struct DocResult {
  std::string name, group;
  bool ok = false;
  std::string error;
  int ours = 0, lo = 0, word_app = 0, word_breaks = -1;
  int ours_body = 0;         // our last page with text of the main story
  int lo_endnote_pages = 0;  // LibreOffice's pages at the end with endnotes only
  int lo_numbering_blank = 0;  // LibreOffice's blank pages before restarted page numbers, not counted
  // Equal page counts; where LibreOffice gives the endnotes pages of their own, the pages up to
  // the last one with the document's text are compared.
  bool PagesEqual() const { return ours == lo || (lo_endnote_pages > 0 && ours_body == lo - lo_endnote_pages); }
  Share paras, revs, lines;          // vs LibreOffice
  Share word_paras, word_revs;        // vs Word's rendered breaks
  double layout_ms = 0;
};

struct Ours {
  Stream stream;
  std::vector<Pos> char_pos;   // story position of each stream character
  std::vector<char> note_label;  // the character is part of a note reference's number (may be short)
};

// `pdf`: LibreOffice's PDF with the blank pages it inserts; `skipped_pdf`: without them.
DocResult Compare(const fs::path& docx, const fs::path& pdf, const fs::path& skipped_pdf, const std::string& label,
                  const std::string& group) {
  DocResult r;
  r.name = label;
  r.group = group;
  auto read = engine::ooxml::ReadDocx(docx.string());
  if (!read.ok()) {
    r.error = read.error ? read.error->ToString() : "could not be read";
    return r;
  }
  const engine::model::Document& doc = *read.document;
  engine::layout::TextLayout layout;
  auto t0 = std::chrono::steady_clock::now();
  layout.Rebuild(doc);
  r.layout_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  r.ours = layout.PageCount();
  r.word_app = doc.defs->app_pages;

  // Our stream: the story's visible characters with their pages; soft line ends marked.
  Ours ours;
  const auto& story = doc.main;
  const Pos len = story.Length();
  std::u16string text = story.Text(0, len);
  std::vector<int> stream_index(static_cast<std::size_t>(len) + 1, -1);
  // A note reference stands in the text as the number it shows, as in LibreOffice's PDF.
  std::unordered_map<Pos, std::u16string> note_labels;
  story.ForEachRun(0, len, [&](Pos start, std::u16string_view run, const engine::model::Attributes& a) {
    if (!a.note || a.note->custom_mark) return;
    for (std::size_t k = 0; k < run.size(); ++k)
      if (run[k] == engine::model::kNoteReference) note_labels[start + static_cast<Pos>(k)] = layout.NoteLabel(*a.note);
  });
  for (Pos p = 0; p < len; ++p) {
    char32_t c = text[static_cast<std::size_t>(p)];
    if (auto label = note_labels.find(p); label != note_labels.end()) {
      stream_index[static_cast<std::size_t>(p)] = static_cast<int>(ours.stream.chars.size());
      for (char16_t d : label->second) {
        ours.note_label.resize(ours.stream.chars.size() + 1, 0);
        ours.note_label.back() = 1;
        ours.stream.chars.push_back(d);
        ours.stream.page.push_back(layout.PageOf(p));
        ours.stream.line_end.push_back(0);
        ours.char_pos.push_back(p);
      }
      continue;
    }
    if (c >= 0xD800 && c < 0xDC00 && p + 1 < len) {
      char32_t lo = text[static_cast<std::size_t>(p) + 1];
      c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
    } else if (c >= 0xDC00 && c < 0xE000) {
      continue;
    }
    if (IsSpaceLike(c)) continue;
    std::size_t before = ours.stream.chars.size();
    AppendNormalised(ours.stream.chars, c);
    // A character left out of the comparison (an alef, a kashida) has no place in the stream.
    if (ours.stream.chars.size() > before) stream_index[static_cast<std::size_t>(p)] = static_cast<int>(before);
    for (std::size_t k = before; k < ours.stream.chars.size(); ++k) {
      ours.stream.page.push_back(layout.PageOf(p));
      ours.stream.line_end.push_back(0);
      ours.char_pos.push_back(p);
    }
  }
  // The first stream character at or after each position.
  std::vector<int> next_index(static_cast<std::size_t>(len) + 1, -1);
  int nxt = -1;
  for (Pos p = len; p >= 0; --p) {
    if (p < len && stream_index[static_cast<std::size_t>(p)] >= 0) nxt = stream_index[static_cast<std::size_t>(p)];
    next_index[static_cast<std::size_t>(p)] = nxt;
  }
  if (const char* dump = std::getenv("LAYOUT_COMPARE_LINES")) {
    int want = std::atoi(dump);
    for (const auto& pg : layout.Pages())
    for (const auto& ln : pg.lines) {
      if (want && pg.number != want) continue;
      std::string t;
      for (Pos p = ln.source.start; p < ln.source.end; ++p) {
        char16_t c = text[static_cast<std::size_t>(p)];
        if (c < 32) t += c == 13 ? '|' : c == 7 ? '#' : '~';
        else engine::model::AppendUtf8(t, c);
      }
      std::fprintf(stderr, "p%d [%d,%d) y=%.0f h=%.0f %s\n", pg.number, ln.source.start, ln.source.end, ln.y, ln.height, t.c_str());
    }
  }
  // A line beside an object with the rest of its row across the object: the PDF's text holds
  // the row as one line.
  std::set<Pos> row_goes_on;
  for (const auto& pg : layout.Pages())
    for (std::size_t i = 0; i + 1 < pg.lines.size(); ++i) {
      const auto& a = pg.lines[i];
      const auto& b = pg.lines[i + 1];
      if (b.source.start == a.source.end && b.column == a.column && std::abs(b.y - a.y) < 0.5 && b.x > a.x &&
          b.table_depth == 0 && a.table_depth == 0)
        row_goes_on.insert(a.source.end);
    }
  // Soft line ends: the last stream character of a line that does not end its paragraph.
  std::vector<char> our_soft(ours.stream.chars.size(), 0);
  for (const auto& ln : layout.Lines()) {
    if (ln.source.end <= ln.source.start || row_goes_on.count(ln.source.end)) continue;
    char16_t last = text[static_cast<std::size_t>(ln.source.end - 1)];
    if (last == 13 || last == 7) continue;
    int k = -1;
    for (Pos p = ln.source.end - 1; p >= ln.source.start; --p)
      if (stream_index[static_cast<std::size_t>(p)] >= 0) {
        k = stream_index[static_cast<std::size_t>(p)];
        break;
      }
    if (k >= 0) our_soft[static_cast<std::size_t>(k)] = 1;
  }

  // Paragraph starts and revision starts as stream indices.
  std::vector<int> para_starts, rev_starts;
  Pos pstart = 0;
  for (Pos p = 0; p < len; ++p) {
    if (text[static_cast<std::size_t>(p)] == 13 || text[static_cast<std::size_t>(p)] == 7) {
      int k = next_index[static_cast<std::size_t>(pstart)];
      if (k >= 0 && ours.char_pos[static_cast<std::size_t>(k)] <= p) para_starts.push_back(k);
      pstart = p + 1;
    }
  }
  const Pos nrev = story.RevisionStartsBefore(len);
  for (Pos n = 0; n < nrev; ++n) {
    Pos at = story.NthRevisionStart(n);
    if (at >= len) break;
    const auto* listed = story.AttrsAt(at)->Listed();
    if (!listed || listed->kind == engine::model::RevisionKind::Property) continue;
    Pos end = story.RevisionAt(at).end;
    int k = next_index[static_cast<std::size_t>(at)];
    if (k >= 0 && ours.char_pos[static_cast<std::size_t>(k)] < std::max(end, at + 1)) rev_starts.push_back(k);
    else if (k >= 0) rev_starts.push_back(k);  // a revision of spaces or marks only: the next visible character
  }

  auto compare_pages = [&](const Stream& other, Share& paras, Share& revs) {
    std::vector<int> map = Align(ours.stream.chars, other.chars);
    auto same_page = [&](int k) {
      // The first aligned character from k on; text the other layout does not show (a formula,
      // a field code) is judged by the nearest aligned text before it.
      const int n = static_cast<int>(map.size());
      for (int q = k; q < n && q < k + 200; ++q)
        if (map[static_cast<std::size_t>(q)] >= 0)
          return ours.stream.page[static_cast<std::size_t>(k)] == other.page[static_cast<std::size_t>(map[static_cast<std::size_t>(q)])];
      for (int q = k - 1; q >= 0 && q > k - 200; --q)
        if (map[static_cast<std::size_t>(q)] >= 0)
          return ours.stream.page[static_cast<std::size_t>(k)] == other.page[static_cast<std::size_t>(map[static_cast<std::size_t>(q)])];
      return ours.stream.page[static_cast<std::size_t>(k)] == 1 && other.page.empty();
    };
    for (int k : para_starts) {
      paras.Add(same_page(k));
      if (std::getenv("LAYOUT_COMPARE_DEBUG")) {
        int q = k;
        while (q < static_cast<int>(map.size()) && map[static_cast<std::size_t>(q)] < 0 && q < k + 40) ++q;
        std::string snippet;
        for (int c = k; c < k + 30 && c < static_cast<int>(ours.stream.chars.size()); ++c)
          engine::model::AppendUtf8(snippet, ours.stream.chars[static_cast<std::size_t>(c)]);
        std::fprintf(stderr, "para ours %d theirs %d  %s\n", ours.stream.page[static_cast<std::size_t>(k)],
                     q < static_cast<int>(map.size()) && map[static_cast<std::size_t>(q)] >= 0 ? other.page[static_cast<std::size_t>(map[static_cast<std::size_t>(q)])] : -1,
                     snippet.c_str());
      }
    }
    for (int k : rev_starts) revs.Add(same_page(k));
    return map;
  };

  if (auto lo = ReadPdf(pdf)) {
    r.lo = PdfPages(pdf);
    if (auto skipped = ReadPdf(skipped_pdf)) {
      const std::vector<int> inserted = InsertedBlankPages(*lo, r.lo, *skipped, PdfPages(skipped_pdf));
      r.lo_numbering_blank = DropNumberingBlankPages(*lo, r.lo, inserted, Align(ours.stream.chars, lo->chars),
                                                     ours.char_pos, story);
      r.lo -= r.lo_numbering_blank;
    }
    std::vector<int> map = compare_pages(*lo, r.paras, r.revs);
    r.ours_body = ours.stream.page.empty() ? 1 : ours.stream.page.back();
    r.lo_endnote_pages = EndnoteOnlyPages(doc, *lo, r.lo);
    // LibreOffice's soft line ends: its line ends that are not at a paragraph end of ours.
    std::vector<char> para_end(ours.stream.chars.size(), 0);
    for (std::size_t k = 0; k + 1 < ours.stream.chars.size(); ++k) {
      Pos a = ours.char_pos[k], b = ours.char_pos[k + 1];
      for (Pos p = a; p < b; ++p)
        if (text[static_cast<std::size_t>(p)] == 13 || text[static_cast<std::size_t>(p)] == 7 ||
            text[static_cast<std::size_t>(p)] == 11 || text[static_cast<std::size_t>(p)] == 12) {
          para_end[k] = 1;
          break;
        }
    }
    if (!para_end.empty()) para_end.back() = 1;
    for (std::size_t k = 0; k < ours.stream.chars.size(); ++k) {
      if (para_end[k]) continue;
      bool theirs = map[k] >= 0 && lo->line_end[static_cast<std::size_t>(map[k])] && k + 1 < map.size() &&
                    map[k + 1] == map[k] + 1;
      // Text LibreOffice does not show in line with ours (labels, notes) is not judged, nor a
      // line end beside a note reference: its raised number starts a line of its own in the PDF.
      if (map[k] < 0) continue;
      auto note_label = [&](std::size_t i) { return i < ours.note_label.size() && ours.note_label[i]; };
      if (note_label(k) || note_label(k + 1)) continue;
      if (our_soft[k] || theirs) r.lines.Add(our_soft[k] && theirs);
      if ((our_soft[k] != 0) != theirs && std::getenv("LAYOUT_COMPARE_DEBUG")) {
        std::string ctx;
        for (std::size_t c = k >= 15 ? k - 15 : 0; c < k + 10 && c < ours.stream.chars.size(); ++c) {
          if (c == k + 1) ctx += '^';
          engine::model::AppendUtf8(ctx, ours.stream.chars[c]);
        }
        std::fprintf(stderr, "line %s p%d: %s\n", our_soft[k] ? "ours only" : "LibreOffice only",
                     ours.stream.page[k], ctx.c_str());
      }
    }
    r.ok = true;
  } else {
    r.error = "no PDF from LibreOffice";
  }
  int breaks = 0;
  if (auto word = ReadWordBreaks(docx, breaks)) {
    r.word_breaks = breaks + 1;
    compare_pages(*word, r.word_paras, r.word_revs);
  }
  return r;
}

struct Input {
  fs::path docx;
  std::string label, group;
};

}  // namespace

int main(int argc, char** argv) {
  fs::path pdf_dir = "/tmp/mirabend-layout-compare";
  std::string soffice = "soffice";
  std::string group = "corpus";
  std::vector<Input> inputs;
  bool per_doc = true;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--pdf-dir" && i + 1 < argc) pdf_dir = argv[++i];
    else if (a == "--soffice" && i + 1 < argc) soffice = argv[++i];
    else if (a == "--group" && i + 1 < argc) group = argv[++i];
    else if (a == "--summary-only") per_doc = false;
    else if (a == "--help") {
      std::cout << "usage: mirabend_layout_compare [--pdf-dir DIR] [--soffice PATH] [--summary-only] "
                   "[--group NAME] FILE.docx|DIR ...\n";
      return 0;
    } else {
      fs::path p = a;
      if (fs::is_directory(p)) {
        std::vector<fs::path> found;
        for (const auto& e : fs::recursive_directory_iterator(p))
          if (e.is_regular_file() && e.path().extension() == ".docx") found.push_back(e.path());
        std::sort(found.begin(), found.end());
        for (const auto& f : found) inputs.push_back({f, fs::relative(f, p).string(), group});
      } else if (fs::exists(p)) {
        inputs.push_back({p, p.filename().string(), group});
      } else {
        std::cerr << a << ": no such file or directory\n";
        return 2;
      }
    }
  }
  if (inputs.empty()) {
    std::cerr << "mirabend_layout_compare: no .docx given\n";
    return 2;
  }
  // Stage the files under unique names and convert those without a PDF in one soffice run for
  // each kind: PDFs as LibreOffice exports them by default, which leave out the blank pages it
  // inserts, and PDFs with those pages (in --pdf-dir/with-blank-pages).
  const fs::path full_dir = pdf_dir / "with-blank-pages";
  fs::create_directories(pdf_dir / "in");
  fs::create_directories(full_dir);
  std::vector<fs::path> pdfs, full_pdfs;
  std::vector<std::string> todo, todo_full;
  for (const auto& in : inputs) {
    std::string flat = in.group + "__" + in.label;
    std::replace(flat.begin(), flat.end(), '/', '_');
    fs::path staged = pdf_dir / "in" / flat;
    const std::string name = staged.stem().string() + ".pdf";
    pdfs.push_back(pdf_dir / name);
    full_pdfs.push_back(full_dir / name);
    auto fresh = [&](const fs::path& pdf) { return fs::exists(pdf) && fs::last_write_time(pdf) >= fs::last_write_time(in.docx); };
    const bool need = !fresh(pdfs.back()), need_full = !fresh(full_pdfs.back());
    if (need || need_full) fs::copy_file(in.docx, staged, fs::copy_options::overwrite_existing);
    if (need) todo.push_back(staged.string());
    if (need_full) todo_full.push_back(staged.string());
  }
  auto convert = [&](const std::string& filter, const fs::path& out, const std::vector<std::string>& files) {
    if (files.empty()) return;
    std::vector<std::string> cmd = {soffice, "--headless", "-env:UserInstallation=file://" + (pdf_dir / "profile").string(),
                                     "--convert-to", filter, "--outdir", out.string()};
    cmd.insert(cmd.end(), files.begin(), files.end());
    int status = 0;
    Run(cmd, &status);
    if (status != 0) std::cerr << "mirabend_layout_compare: soffice reported a failure\n";
  };
  convert("pdf", pdf_dir, todo);
  convert("pdf:writer_pdf_Export:{\"IsSkipEmptyPages\":{\"type\":\"boolean\",\"value\":\"false\"}}", full_dir, todo_full);

  std::vector<DocResult> results;
  for (std::size_t i = 0; i < inputs.size(); ++i)
    results.push_back(Compare(inputs[i].docx, full_pdfs[i], pdfs[i], inputs[i].label, inputs[i].group));

  struct Total {
    int docs = 0, pages_equal = 0, pages_equal_raw = 0, word_docs = 0, word_equal = 0, app_docs = 0, app_equal = 0;
    Share paras, revs, lines, word_paras, word_revs;
  };
  std::map<std::string, Total> totals;
  if (per_doc)
    std::printf("%-70s %5s %5s %5s %5s  %-20s %-20s %-20s %s\n", "document", "ours", "LO", "Word", "app", "paragraphs",
                "revisions", "lines", "vs Word (paragraphs)");
  for (const auto& r : results) {
    if (!r.ok) {
      std::printf("%-70s %s\n", r.name.c_str(), r.error.c_str());
      continue;
    }
    std::string g = r.group;
    if (g == "corpus") g = (r.ours > 1 || r.lo > 1) ? "corpus, multi-page" : "corpus, one page";
    Total& t = totals[g];
    ++t.docs;
    if (r.PagesEqual()) ++t.pages_equal;
    if (r.ours == r.lo) ++t.pages_equal_raw;
    t.paras.Add(r.paras);
    t.revs.Add(r.revs);
    t.lines.Add(r.lines);
    if (r.word_breaks > 0) {
      ++t.word_docs;
      if (r.word_breaks == r.ours) ++t.word_equal;
      t.word_paras.Add(r.word_paras);
      t.word_revs.Add(r.word_revs);
    }
    if (r.word_app > 0) {
      ++t.app_docs;
      if (r.word_app == r.ours) ++t.app_equal;
    }
    if (per_doc)
      std::printf("%-70s %5d %5s %5s %5s  %-20s %-20s %-20s %s\n", r.name.c_str(), r.ours,
                  ((r.lo_endnote_pages > 0 ? std::to_string(r.lo - r.lo_endnote_pages) + "+" +
                                                 std::to_string(r.lo_endnote_pages)
                                           : std::to_string(r.lo)) +
                   (r.lo_numbering_blank > 0 ? "*" : ""))
                      .c_str(),
                  r.word_breaks > 0 ? std::to_string(r.word_breaks).c_str() : "-",
                  r.word_app > 0 ? std::to_string(r.word_app).c_str() : "-", r.paras.Text().c_str(),
                  r.revs.Text().c_str(), r.lines.Text().c_str(),
                  r.word_breaks > 0 ? r.word_paras.Text().c_str() : "-");
  }
  if (per_doc)
    std::printf("(LO a+b: LibreOffice's last b pages hold only endnotes, which Word sets after the text; the page\n"
                " count is compared on the a pages up to the last one with the document's text. LO n*: the blank\n"
                " pages LibreOffice inserts where a section restarts its page numbers on a page of the other\n"
                " parity, which Word does not, are left out.)\n");
  std::printf("\nSummary (ours vs LibreOffice; Word: w:lastRenderedPageBreak and docProps/app.xml Pages)\n");
  auto print_total = [](const std::string& name, const Total& t) {
    std::printf("  %s: %d documents\n", name.c_str(), t.docs);
    std::printf("    page count equal:           %d/%d (%.1f%%)\n", t.pages_equal, t.docs,
                t.docs ? 100.0 * t.pages_equal / t.docs : 100.0);
    if (t.pages_equal_raw != t.pages_equal)
      std::printf("      counting LibreOffice's endnote-only pages: %d/%d (%.1f%%)\n", t.pages_equal_raw, t.docs,
                  t.docs ? 100.0 * t.pages_equal_raw / t.docs : 100.0);
    std::printf("    paragraphs on the same page: %s\n", t.paras.Text().c_str());
    std::printf("    revisions on the same page:  %s\n", t.revs.Text().c_str());
    std::printf("    lines breaking after the same word: %s\n", t.lines.Text().c_str());
    if (t.word_docs)
      std::printf("    Word's rendered breaks: page count equal %d/%d, paragraphs %s, revisions %s\n", t.word_equal,
                  t.word_docs, t.word_paras.Text().c_str(), t.word_revs.Text().c_str());
    if (t.app_docs) std::printf("    Word's app.xml Pages equal: %d/%d\n", t.app_equal, t.app_docs);
  };
  Total target;
  for (const auto& [name, t] : totals) {
    print_total(name, t);
    if (name == "corpus, multi-page" || name == "generated") {
      target.docs += t.docs;
      target.pages_equal += t.pages_equal;
      target.pages_equal_raw += t.pages_equal_raw;
      target.paras.Add(t.paras);
      target.revs.Add(t.revs);
      target.lines.Add(t.lines);
      target.word_docs += t.word_docs;
      target.word_equal += t.word_equal;
      target.word_paras.Add(t.word_paras);
      target.word_revs.Add(t.word_revs);
      target.app_docs += t.app_docs;
      target.app_equal += t.app_equal;
    }
  }
  print_total("multi-page corpus and generated, together", target);
  return 0;
}
