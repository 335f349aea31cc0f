#include "host/libreoffice/position.h"

#include <algorithm>

namespace host::libreoffice {

engine::model::Pos EnginePosition(const engine::model::Document& doc, const TextPlace& place) {
  using engine::model::Pos;
  const engine::model::Story& story = doc.main;
  if (!place.in_main_text || story.Empty()) return 0;
  const Pos last = story.Length() - 1;  // the final paragraph mark
  if (place.paragraph < 0) return 0;
  if (place.paragraph >= story.ParagraphEndCount()) return last;
  const Pos start = place.paragraph == 0 ? 0 : story.NthParagraphEnd(place.paragraph - 1) + 1;
  const Pos mark = story.NthParagraphEnd(place.paragraph);
  return std::clamp<Pos>(start + std::max<Pos>(place.offset, 0), start, mark);
}

}  // namespace host::libreoffice
