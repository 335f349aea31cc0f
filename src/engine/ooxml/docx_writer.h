#pragma once
// Writing a model document as a .docx package that Word, LibreOffice and pandoc read as the
// model states it: text and formatting, styles with their basedOn chains and the document
// defaults, the numbering the lists use, theme, tables, objects with their parts, notes,
// headers and footers, page setup, and every revision with its author and date.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/common/write_error.h"
#include "engine/model/document.h"

namespace engine::ooxml {

struct WriteOptions {
  // Replace a file that exists at the target path; otherwise writing there fails.
  bool replace_existing = false;
  std::string application = "Mirabend 1.0";  // docProps/app.xml Application
  // Creation and modification time for docProps/core.xml (UTC); unset: the current time.
  std::optional<model::DateTime> now;
  // Deflate level, 1 (fastest) .. 9 (smallest). XML parts compress five-fold already at 2, which
  // costs half the time of the usual 6 for a file a fifth larger.
  int compression_level = 2;
};

// The package's parts before zipping: name (no leading slash) and bytes, [Content_Types].xml first.
struct DocxParts {
  std::vector<std::pair<std::string, std::string>> parts;
  const std::string* Find(std::string_view name) const {
    for (const auto& [n, b] : parts)
      if (n == name) return &b;
    return nullptr;
  }
};

DocxParts BuildDocxParts(const model::Document& doc, const WriteOptions& options = {});
// The .docx as bytes. Throws std::runtime_error only when the zip library fails.
std::string WriteDocxBytes(const model::Document& doc, const WriteOptions& options = {});
// Writes the .docx at `path` atomically (engine/common/atomic_file.h): a failed write leaves
// nothing behind and no reader ever sees half a file. An existing file is kept (and reported)
// unless options.replace_existing. Returns the error, if any.
std::optional<engine::WriteError> WriteDocx(const model::Document& doc, const std::string& path, const WriteOptions& options = {});

}  // namespace engine::ooxml
