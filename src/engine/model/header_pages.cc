/*
 * Finds each section's end by the paragraph marks that carry section properties, then tries only
 * the section's opening pages, since later ones repeat the same parts. Each page is mapped to a
 * part name, inherited from earlier sections where needed, and the lowest page per part is kept.
 */
#include "engine/model/header_pages.h"

#include <vector>

namespace engine::model {

std::map<std::string, HeaderFooterPlace> HeaderFooterFirstPages(const Document& doc,
                                                                const std::function<std::int32_t(Pos)>& page_of) {
  std::map<std::string, HeaderFooterPlace> out;
  if (doc.headers_footers.empty()) return out;
  std::vector<std::pair<Pos, const SectionProps*>> sections;  // end mark, properties
  doc.main.ForEachRun(0, doc.main.Length(), [&](Pos pos, std::u16string_view text, const Attributes& a) {
    // The section mark is taken to be the last character of its run, hence the run's end minus
    // one.
    if (a.mark && a.mark->para && a.mark->para->section)
      sections.emplace_back(pos + static_cast<Pos>(text.size()) - 1, a.mark->para->section.get());
  });
  const bool even_pages = doc.defs->settings.even_and_odd_headers;
  auto part_of = [&](std::size_t section, bool header, const std::string& kind) {
    // Testing before the decrement lets the unsigned index reach 0 without wrapping.
    for (std::size_t s = section + 1; s-- > 0;)
      for (const auto& ref : header ? sections[s].second->headers : sections[s].second->footers)
        if (ref.kind == kind) return ref.part;
    return std::string();
  };
  auto place = [&](const std::string& part, std::int32_t page, const std::string& kind) {
    if (part.empty()) return;
    auto [it, fresh] = out.emplace(part, HeaderFooterPlace{page, kind});
    // On equal pages the entry placed first stays.
    if (!fresh && page < it->second.page) it->second = {page, kind};
  };
  Pos start = 0;
  for (std::size_t s = 0; s < sections.size(); ++s) {
    const SectionProps& sp = *sections[s].second;
    const std::int32_t first = page_of(start), last = page_of(sections[s].first);
    start = sections[s].first + 1;
    for (bool header : {true, false}) {
      // A title section on pages 3 to 9 tries 3 as "first", then 4 and 5.
      std::int32_t page = first;
      if (sp.title_page) place(part_of(s, header, "first"), page++, "first");
      // The next two pages show both parities.
      for (std::int32_t p = page; p <= last && p < page + 2; ++p) {
        if (even_pages && p % 2 == 0) place(part_of(s, header, "even"), p, "even");
        else place(part_of(s, header, "default"), p, "default");
      }
    }
  }
  return out;
}

}  // namespace engine::model
