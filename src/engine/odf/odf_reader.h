#pragma once
// Reading OpenDocument text into the model: packages (.odt, .ott) and flat XML (.fodt).
//
// Paragraphs and headings, spans with their automatic and named styles, lists, tables, notes,
// headers and footers, pictures in frames, page layouts and master pages, fields as the text
// they show, and the tracked changes (text:tracked-changes) with their authors and dates:
// insertions and format changes over the text between their change-start and change-end
// marks, deletions with their deleted content put back at their change mark (so that a
// deleted paragraph end is a deleted paragraph mark, as in Word).
//
// Errors and diagnostics are those of the .docx reader: input that cannot be used gives a
// ReadError naming the file and the part; oddities become Diagnostics.

#include <string>
#include <string_view>

#include "engine/ooxml/docx_reader.h"

namespace engine::odf {

using ooxml::ReadLimits;
using ooxml::ReadResult;

// True when `bytes` begin like an OpenDocument file: a zip whose first entry is "mimetype"
// naming an OpenDocument type, or XML whose root is office:document.
bool LooksLikeOdf(std::string_view bytes);

// Reads the file at `path` (package or flat XML, told apart by its bytes). Never throws for
// bad input; the file is only read.
ReadResult ReadOdf(const std::string& path, const ReadLimits& limits = {});
// The same for a file held in memory; `name` stands for the file in errors.
ReadResult ReadOdfBytes(std::string_view bytes, const std::string& name, const ReadLimits& limits = {});

}  // namespace engine::odf
