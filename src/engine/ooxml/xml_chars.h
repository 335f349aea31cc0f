#pragma once
// Characters that XML 1.0 does not allow: control characters other than tab and line ends, lone
// surrogates, U+FFFE and U+FFFF. A file may hold them (raw, or as character references that a
// lenient parser expands); nothing read from one may make a part that is written invalid.

#include <cstddef>
#include <string>
#include <string_view>

namespace engine::ooxml {

// Removes each such character from `text` (well-formed UTF-8), raw or as a character reference
// ("&#1;", "&#xD800;"); returns how many went (0: `text` is untouched).
std::size_t DropNonXmlChars(std::string& text);

// The same for bytes that may not be UTF-8 at all, whose ill-formed sequences become U+FFFD;
// returns how many characters were changed.
std::size_t MakeValidXmlText(std::string& bytes);

// Whether `bytes` are UTF-8 with XML characters only (MakeValidXmlText would change nothing).
bool IsValidXmlText(std::string_view bytes);

}  // namespace engine::ooxml
