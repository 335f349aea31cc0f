#pragma once
// Where each header and footer first stands: the page, and the kind ("first", "even",
// "default") it stands as there.

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "engine/model/document.h"

namespace engine::model {

struct HeaderFooterPlace {
  std::int32_t page = 0;
  std::string kind;
};

// By part name, for the headers and footers the sections show on some page; `page_of` gives the
// page of a main-text position. The first page of a section with a title page shows the "first"
// one, even pages the "even" one where the settings ask for them, the others the "default"; a
// section that names none of a kind shows the previous section's.
std::map<std::string, HeaderFooterPlace> HeaderFooterFirstPages(const Document& doc,
                                                                const std::function<std::int32_t(Pos)>& page_of);

}  // namespace engine::model
