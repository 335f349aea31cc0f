#pragma once
// What each fuzz target does with its input, as plain functions: the libFuzzer entry points
// call them and stop on what they return, and the unit suite replays the inputs the fuzzers
// found (tests/fuzz) through the same functions.
//
// Input that starts like a zip ("PK") is read as a package. Anything else is taken as the text
// of the main part and wrapped into a stored package first, so that mutations reach the XML
// reader instead of dying at the zip's checksums (seed that mode with document.xml files).

#include <string>
#include <string_view>

namespace fuzz {

// Each returns "" when everything the engine relies on held, or what broke.

// Reads the input; a document must have a final paragraph mark and every character with a
// meaning of its own must carry what goes with it (marks, objects, note references).
std::string ReadTarget(std::string_view input);
// Reads the input as OpenDocument text (a package, flat XML, or else the text of content.xml
// wrapped into a package), with the same checks of every story as ReadTarget; then writes it
// as .odt and reads that back: it must read, and hold the same text.
std::string OdfReadTarget(std::string_view input);
// Reads, then lays the main story out with real font metrics: page count, every position's
// page and line in range and in order (the cells of a row that breaks across pages each begin
// on the row's first page).
std::string LayoutTarget(std::string_view input);
// Reads, then runs the tool on it through the embedded host (paragraph mode and page mode,
// one element per revision and several); the result, when made, passes the same checks.
std::string RunTarget(std::string_view input);
// Reads, writes the document as .docx, reads that back: it must read, and hold the same text.
std::string WriteTarget(std::string_view input);

}  // namespace fuzz
