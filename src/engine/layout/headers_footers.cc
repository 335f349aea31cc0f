// The room headers and footers take from the body: where a header reaches below the top
// margin, the body of its page starts under it; where a footer reaches above the bottom margin,
// the body ends over it.
#include "engine/layout/text_layout_impl.h"

#include <algorithm>
#include <cmath>

namespace engine::layout {

std::vector<LaidOutPage> LayOutAlone(const model::Document& doc, const model::Story& story, double width,
                                     TextLayoutOptions options) {
  if (story.Length() == 0) return {};
  // The story on pages as wide as the column, without margins, and taller than any note or
  // header.
  model::Document alone;
  alone.defs = doc.defs;
  alone.main = story;
  auto sect = std::make_shared<model::SectionProps>();
  sect->page_width = static_cast<Twips>(std::lround(width));
  sect->page_height = 31680;
  sect->margin_left = sect->margin_right = sect->margin_top = sect->margin_bottom = sect->margin_gutter = 0;
  const Pos last = alone.main.Length() - 1;
  if (alone.main.AttrsAt(last)->mark) {
    alone.main.MapAttrs(last, last + 1, [&](const model::AttrPtr& attrs) {
      auto para = std::make_shared<model::ParaProps>(attrs->mark->para ? *attrs->mark->para : model::ParaProps{});
      para->section = sect;
      auto mark = std::make_shared<model::MarkProps>(*attrs->mark);
      mark->para = para;
      auto out = std::make_shared<model::Attributes>(*attrs);
      out->mark = mark;
      return model::AttrPtr(out);
    });
  }
  TextLayout sub(std::move(options));
  sub.Rebuild(alone);
  return sub.Pages();
}

double TextLayout::Impl::HeaderFooterHeight(const std::string& part, double width) {
  auto story = doc_.headers_footers.find(part);
  if (story == doc_.headers_footers.end()) return 0;
  const std::vector<LaidOutPage> pages = LayOutAlone(doc_, story->second, width, {.fonts = fonts_});
  double bottom = 0;
  if (!pages.empty())
    for (const auto& ln : pages.front().lines) bottom = std::max(bottom, ln.y + ln.height);
  return bottom;
}

double TextLayout::Impl::FitToTextHeight(const model::Anchor::FitToText& fit, double box_width) {
  if (!fit.text) return 0;
  std::lock_guard lock(fit_mutex_);
  auto [it, added] = fit_heights_.try_emplace(fit.text.get(), 0.0);
  if (added) {
    double bottom = 0;
    const std::vector<LaidOutPage> pages = LayOutAlone(doc_, *fit.text, std::max(360.0, box_width - fit.left - fit.right));
    for (const auto& pg : pages)
      for (const auto& ln : pg.lines) bottom = std::max(bottom, (pg.number - 1) * pg.height + ln.y + ln.height);
    it->second = bottom + fit.top + fit.bottom;
  }
  return it->second;
}

TextLayout::Impl::BodyBox TextLayout::Impl::PageBody(int section, bool first, bool even) {
  const auto key = std::make_tuple(section, first, even);
  if (auto it = body_boxes_.find(key); it != body_boxes_.end()) return it->second;
  const model::SectionProps* sp =
      section >= 0 && static_cast<std::size_t>(section) < sections_.size() ? sections_[static_cast<std::size_t>(section)] : nullptr;
  const SectionGeom g = Geometry(sp);
  BodyBox box{g.top, g.bottom};
  if (sp) {
    // The page's header and footer: the first page's of a section with a title page, else the
    // even pages' where the document has them, else the default. A section that names none of
    // a kind has the previous section's.
    const char* kind = first && sp->title_page ? "first"
                       : even && doc_.defs->settings.even_and_odd_headers ? "even"
                                                                          : "default";
    auto part_of = [&](bool header) {
      for (int s = section; s >= 0; --s) {
        const model::SectionProps* p = sections_[static_cast<std::size_t>(s)];
        if (!p) continue;
        for (const auto& ref : header ? p->headers : p->footers)
          if (ref.kind == kind) return ref.part;
      }
      return std::string();
    };
    const auto d = [](std::int64_t v) { return static_cast<double>(v); };
    const double width =
        std::max(720.0, d(sp->page_width) - d(sp->margin_left) - d(sp->margin_right) - d(sp->margin_gutter));
    // A negative margin keeps the body where it is, whatever the header or footer covers.
    if (sp->margin_top >= 0) {
      const std::string header = part_of(true);
      if (!header.empty()) box.top = std::max(box.top, d(sp->margin_header) + HeaderFooterHeight(header, width));
    }
    if (sp->margin_bottom >= 0) {
      const std::string footer = part_of(false);
      if (!footer.empty())
        box.bottom = std::min(box.bottom, d(sp->page_height) - d(sp->margin_footer) - HeaderFooterHeight(footer, width));
    }
    if (box.bottom - box.top < 720) box.bottom = box.top + 720;
  }
  body_boxes_.emplace(key, box);
  return box;
}

bool TextLayout::Impl::ParityMatters() {
  if (!parity_matters_) {
    parity_matters_ = false;
    if (doc_.defs->settings.even_and_odd_headers)
      for (std::size_t s = 0; s < sections_.size() && !*parity_matters_; ++s) {
        const BodyBox odd = PageBody(static_cast<int>(s), false, false), even = PageBody(static_cast<int>(s), false, true);
        parity_matters_ = std::abs(odd.top - even.top) > 0.01 || std::abs(odd.bottom - even.bottom) > 0.01;
      }
  }
  return *parity_matters_;
}

}  // namespace engine::layout
