#pragma once
// The program's lines on standard error: "mirabend: " and the text, one line whatever the text
// holds.

#include <ostream>
#include <string>
#include <string_view>

namespace app {

// `text` with its control characters as escapes: \n, \r, \t, and \xNN for the others (a file
// name may hold any of them), so that it cannot break the line it stands in.
std::string Printable(std::string_view text);

// Writes "mirabend: " + Printable(text) and a line end to `err`.
void ReportLine(std::ostream& err, std::string_view text);

}  // namespace app
