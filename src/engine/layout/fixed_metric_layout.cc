// The fixed-metric test layout: every character one unit wide, a fixed number of units to a
// line and of lines to a page. A paragraph-ending character or a line break ends its line (it
// takes no width of its own); a page break ends its line and its page.

#include <algorithm>
#include <cassert>
#include <vector>

#include "engine/layout/document_layout.h"

namespace engine::layout {

namespace {

// line_starts_ holds the first position of each line, and page_first_line_ the index in it of each
// page's first line. Both ascend and begin with 0, which is what the binary searches rely on and
// why even an empty document has one line and one page.
class FixedMetricLayout final : public DocumentLayout {
 public:
  FixedMetricLayout(int units_per_line, int lines_per_page)
      : units_per_line_(std::max(1, units_per_line)), lines_per_page_(std::max(1, lines_per_page)) {}

  void Rebuild(const model::Document& doc) override {
    line_starts_.assign(1, 0);
    page_first_line_.assign(1, 0);
    length_ = doc.main.Length();
    int width = 0;
    int lines_on_page = 1;
    bool break_page = false;
    auto new_line = [&](Pos at) {
      // A break that ends the story opens no line after it, so the story's end stays on the last
      // line.
      if (at >= length_) return;
      line_starts_.push_back(at);
      // lines_on_page already counts the line just ended, so a full page makes the new line the
      // first of the next one, as a page break does.
      if (break_page || lines_on_page == lines_per_page_) {
        page_first_line_.push_back(static_cast<std::int32_t>(line_starts_.size() - 1));
        lines_on_page = 1;
      } else {
        ++lines_on_page;
      }
      break_page = false;
      width = 0;
    };
    doc.main.ForEachRun(0, length_, [&](Pos at, std::u16string_view text, const model::Attributes&) {
      for (std::size_t k = 0; k < text.size(); ++k) {
        const Pos p = at + static_cast<Pos>(k);
        const char16_t c = text[k];
        if (c == model::kParagraphMark || c == model::kCellOrRowMark || c == model::kLineBreak) {
          new_line(p + 1);
          continue;
        }
        if (c == model::kPageBreak) {
          break_page = true;
          new_line(p + 1);
          continue;
        }
        // Wraps before the character that does not fit, not after the one that fills the line:
        // with 10 units, ten characters and their mark make one line, and an eleventh character
        // starts a second.
        if (width == units_per_line_) new_line(p);
        ++width;
      }
    });
  }

  void Update(const model::Document& doc, const Edit&) override { Rebuild(doc); }

  std::int32_t PageCount() const override { return static_cast<std::int32_t>(page_first_line_.size()); }

  std::int32_t PageOf(Pos p) const override {
    const std::int32_t line = LineIndex(p);
    auto it = std::upper_bound(page_first_line_.begin(), page_first_line_.end(), line);
    return static_cast<std::int32_t>(it - page_first_line_.begin());
  }

  Pos PageStart(std::int32_t page) const override {
    page = std::clamp(page, 1, PageCount());
    return line_starts_[static_cast<std::size_t>(page_first_line_[static_cast<std::size_t>(page - 1)])];
  }

  Span LineAt(Pos p) const override {
    const std::int32_t line = LineIndex(p);
    const Pos start = line_starts_[static_cast<std::size_t>(line)];
    const Pos end = static_cast<std::size_t>(line + 1) < line_starts_.size()
                        ? line_starts_[static_cast<std::size_t>(line + 1)]
                        : length_;
    return {start, end};
  }

 private:
  std::int32_t LineIndex(Pos p) const {
    // The story's end and positions beyond it count as its last character. The inner max keeps the
    // bounds in order when the story is empty.
    p = std::clamp(p, 0, std::max(0, length_ - 1));
    auto it = std::upper_bound(line_starts_.begin(), line_starts_.end(), p);
    return static_cast<std::int32_t>(it - line_starts_.begin()) - 1;
  }

  int units_per_line_, lines_per_page_;
  Pos length_ = 0;
  std::vector<Pos> line_starts_{0};
  std::vector<std::int32_t> page_first_line_{0};
};

}  // namespace

std::unique_ptr<DocumentLayout> MakeFixedMetricLayout(int units_per_line, int lines_per_page) {
  return std::make_unique<FixedMetricLayout>(units_per_line, lines_per_page);
}

}  // namespace engine::layout
