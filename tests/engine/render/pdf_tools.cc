/*
 * Reads PDFs back by running poppler's command line tools and parsing what they print, and gives
 * the tests colour predicates and output folders. The text of the PDF and the text of the layout
 * both end in Normalise, so the two page lists can be compared string by string. The tool wrappers
 * call Run without a status flag, so a failing tool surfaces as an exception instead of an empty
 * result.
 */
#include "engine/render/pdf_tools.h"
#include "engine/model/text.h"
#include "support/command.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <stdexcept>

using engine::model::AppendUtf8;

namespace render_test {

// A caller that passes `ok` must check it, since nothing is thrown then; without it a nonzero
// status throws.
std::string Run(const std::string& command, bool* ok) {
  test_support::CommandResult r = test_support::RunCommand(command);
  bool good = r.status == 0;
  if (ok) *ok = good;
  if (!good && !ok) throw std::runtime_error("command failed: " + command);
  return r.out;
}

// A space is only remembered when whitespace is met and written once the next visible character
// comes. That drops trailing space, and the out.empty() test drops leading space: "  a \n b "
// becomes "a b".
std::string Normalise(const std::string& s) {
  std::string out;
  bool space = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    bool ws = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    // U+00A0 (no-break space) reads as a space too.
    if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xA0) {
      ws = true;
      // Skips the second byte of the pair, which would otherwise be copied out alone as broken
      // UTF-8.
      ++i;
    }
    if (ws) {
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += s[i];
  }
  return out;
}

std::vector<std::string> PdfPageTexts(const std::string& pdf) {
  std::string all = Run("pdftotext -raw -enc UTF-8 " + Quote(pdf) + " -");
  std::vector<std::string> pages;
  std::size_t at = 0;
  // pdftotext ends each page with a form feed, so "A\fB\f" gives two pages, and a blank page still
  // gives an empty entry that keeps the indexes in step.
  while (true) {
    std::size_t ff = all.find('\f', at);
    if (ff == std::string::npos) break;
    pages.push_back(Normalise(all.substr(at, ff - at)));
    at = ff + 1;
  }
  return pages;
}

namespace {
}  // namespace

std::vector<std::string> LayoutPageTexts(const std::vector<engine::layout::LaidOutPage>& pages) {
  std::vector<std::string> out;
  for (const auto& page : pages) {
    std::string text;
    for (const auto& line : page.lines) {
      for (const auto& run : line.runs) {
        if (run.glyphs.empty() || run.kind == engine::layout::RunKind::Object) {
          text += ' ';
          continue;
        }
        // A note reference's raised number reads as a word of its own.
        const bool own_word = run.kind == engine::layout::RunKind::NoteReference;
        if (own_word) text += ' ';
        const std::u16string& s = run.text;
        for (std::size_t i = 0; i < s.size(); ++i) {
          char32_t c = s[i];
          if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size()) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
          }
          if (c < 0x20 || (c >= 0x7F && c < 0xA0)) c = ' ';
          // A list's Symbol-font bullet reads as a bullet; other symbol-font characters have
          // no reading of their own.
          if (c == 0xF0B7) c = 0x2022;
          else if (c >= 0xF000 && c <= 0xF0FF) continue;
          AppendUtf8(text, c);
        }
        if (own_word) text += ' ';
      }
      // Normalise turns the line end into a single space, so words on neighbouring lines stay
      // apart.
      text += '\n';
    }
    out.push_back(Normalise(text));
  }
  return out;
}

std::vector<PdfFont> PdfFonts(const std::string& pdf) {
  std::istringstream in(Run("pdffonts " + Quote(pdf)));
  std::string line;
  std::vector<PdfFont> fonts;
  std::getline(in, line);  // header
  std::string rule;
  std::getline(in, rule);  // dashes give the column widths
  std::vector<std::pair<std::size_t, std::size_t>> cols;
  // A rule of "---- ---" gives the columns {0, 4} and {5, 3}. Cutting by position keeps values
  // with spaces in them, such as a font type, in one piece.
  for (std::size_t i = 0; i < rule.size();) {
    std::size_t j = rule.find(' ', i);
    if (j == std::string::npos) j = rule.size();
    cols.push_back({i, j - i});
    i = j + 1;
  }
  auto col = [&](const std::string& l, std::size_t k) {
    if (k >= cols.size() || cols[k].first >= l.size()) return std::string();
    std::string v = l.substr(cols[k].first, cols[k].second);
    // For a blank cell find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole value is
    // erased.
    v.erase(v.find_last_not_of(' ') + 1);
    v.erase(0, v.find_first_not_of(' '));
    return v;
  };
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    PdfFont f;
    f.name = col(line, 0);
    f.type = col(line, 1);
    // Column 2, the encoding, is passed over.
    f.embedded = col(line, 3) == "yes";
    f.subset = col(line, 4) == "yes";
    f.unicode = col(line, 5) == "yes";
    fonts.push_back(f);
  }
  return fonts;
}

std::vector<PageSize> PdfPageSizes(const std::string& pdf) {
  // The page range makes pdfinfo print a size line for each page; the large upper bound stands for
  // the last page.
  std::istringstream in(Run("pdfinfo -f 1 -l 100000 " + Quote(pdf)));
  std::string line;
  std::vector<PageSize> sizes;
  while (std::getline(in, line)) {
    if (line.rfind("Page ", 0) != 0) continue;
    std::size_t at = line.find("size:");
    if (at == std::string::npos) continue;
    PageSize s;
    if (std::sscanf(line.c_str() + at, "size: %lf x %lf", &s.width_pt, &s.height_pt) == 2) sizes.push_back(s);
  }
  return sizes;
}

Raster Rasterise(const std::string& pdf, int page, int dpi) {
  std::string ppm = Run("pdftoppm -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " +
                        std::to_string(page) + " " + Quote(pdf));
  Raster r;
  int maxval = 0;
  int consumed = 0;
  // %n stores the header's length but does not add to sscanf's count, hence 3 and not 4.
  if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &r.width, &r.height, &maxval, &consumed) != 3 || maxval != 255)
    throw std::runtime_error("pdftoppm gave no PPM image for " + pdf);
  // Exactly one whitespace byte parts the header from the pixels. Skipping more could eat pixel
  // bytes that happen to look like whitespace.
  std::size_t start = static_cast<std::size_t>(consumed) + 1;
  // Three bytes a pixel; the cast comes first so that the product is not computed in int.
  std::size_t size = static_cast<std::size_t>(r.width) * r.height * 3;
  if (ppm.size() < start + size) throw std::runtime_error("short PPM image for " + pdf);
  r.rgb.assign(ppm.begin() + static_cast<std::ptrdiff_t>(start), ppm.begin() + static_cast<std::ptrdiff_t>(start + size));
  return r;
}

// The weaker channels may rise to 109, so a slightly blended 6060FF still counts while 8080FF does
// not.
bool IsBlue(std::uint32_t c) {
  int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
  return b > 150 && r < 110 && g < 110;
}
bool IsRed(std::uint32_t c) {
  int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
  return r > 150 && g < 110 && b < 110;
}
bool IsDark(std::uint32_t c) {
  int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
  return r < 100 && g < 100 && b < 100;
}

// Whatever an earlier run left under this name is deleted, so two tests must not share a name.
std::string TestDir(const std::string& name) {
  std::filesystem::path dir = std::filesystem::path(MIRABEND_BINARY_DIR) / "test-output" / "render" / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

}  // namespace render_test

// fontconfig keeps parts of the configuration it loads on first use for the life of the process
// without a reference LeakSanitizer can follow; that is the library's, not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
