#pragma once
// Reading back the PDFs the tests write, through poppler's command line tools.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/layout/laid_out.h"
#include "support/command.h"

namespace render_test {

// Runs a shell command; its standard output, or "" with `ok` false when it failed.
std::string Run(const std::string& command, bool* ok = nullptr);
using test_support::Quote;

// The text of each page (pdftotext -raw), whitespace runs made one space, trimmed.
std::vector<std::string> PdfPageTexts(const std::string& pdf);
// The text of each laid-out page as it is drawn, normalised the same way.
std::vector<std::string> LayoutPageTexts(const std::vector<engine::layout::LaidOutPage>& pages);
std::string Normalise(const std::string& s);

struct PdfFont {
  std::string name, type;
  bool embedded = false, subset = false, unicode = false;
};
std::vector<PdfFont> PdfFonts(const std::string& pdf);

struct PageSize {
  double width_pt = 0, height_pt = 0;
};
std::vector<PageSize> PdfPageSizes(const std::string& pdf);

// A page rasterised with pdftoppm at `dpi`, as RGB pixels.
struct Raster {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  std::uint32_t At(int x, int y) const {
    std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return (std::uint32_t{rgb[i]} << 16) | (std::uint32_t{rgb[i + 1]} << 8) | rgb[i + 2];
  }
  // Pixels in the rectangle (pixel coordinates, clipped) for which `pred(rgb)` holds.
  template <class Pred>
  int Count(int x0, int y0, int x1, int y1, Pred pred) const {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(width, x1); ++x)
        if (pred(At(x, y))) ++n;
    return n;
  }
};
Raster Rasterise(const std::string& pdf, int page, int dpi);

// Colour tests with some tolerance for anti-aliasing.
bool IsBlue(std::uint32_t rgb);
bool IsRed(std::uint32_t rgb);
bool IsDark(std::uint32_t rgb);  // black or grey text and lines

// A fresh folder under the build tree for one test's files.
std::string TestDir(const std::string& name);

}  // namespace render_test
