/*
 * Escapes control characters so that a message quoting a file name stays on one line; ReportLine
 * puts the program's name before it.
 */
#include "app/message.h"

namespace app {

std::string Printable(std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    // Unsigned, so that UTF-8 bytes from 0x80 up are not taken for values below 0x20.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += ch;
    }
  }
  return out;
}

void ReportLine(std::ostream& err, std::string_view text) { err << "mirabend: " << Printable(text) << '\n'; }

}  // namespace app
