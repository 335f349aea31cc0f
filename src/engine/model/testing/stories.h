#pragma once
// Building the stories besides the main text in tests: note references with their notes,
// headers and footers named by a section, shapes with text boxes.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/model/document.h"

namespace engine::model {

// A footnote (endnote) reference inserted before `at`, to note `id`, whose story is written in
// the fixture notation.
void AddNote(Document& doc, Pos at, int id, bool endnote, std::string_view notation);

// Changes the section that the paragraph mark at `mark` ends (one made there if it ends none).
void EditSection(Document& doc, Pos mark, const std::function<void(SectionProps&)>& edit);

// The header (footer) `part`, in the fixture notation, named as `kind` ("default", "first",
// "even") by the section the story's final mark ends.
void AddHeaderFooter(Document& doc, const std::string& part, const std::string& kind, std::string_view notation,
                     bool footer = false);

// A shape inserted before `at` holding a text box for each story of `notations` (the fixture
// notation), with `xml` as the shape's element written back.
void AddTextBoxes(Document& doc, Pos at, const std::vector<std::string_view>& notations, std::string xml = {});

}  // namespace engine::model
