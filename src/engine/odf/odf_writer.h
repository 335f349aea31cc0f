#pragma once
// Writing a model document as OpenDocument text (.odt): paragraphs and headings with their
// styles, lists, tables, notes, pictures, page styles with headers and footers, and every
// revision as a tracked change (text:tracked-changes) with its author and date, so that
// LibreOffice shows the same changes as in the .docx of the same document.
//
// What ODF 1.3 cannot track is written untracked: the revisions of cell and row marks (rows
// and cells inserted or deleted), of a paragraph mark followed by a table, and property
// changes other than of text and paragraphs. Page and column break characters are left out.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/common/write_error.h"
#include "engine/model/document.h"

namespace engine::odf {

struct OdtWriteOptions {
  // Replace a file that exists at the target path; otherwise writing there fails.
  bool replace_existing = false;
  std::string generator = "Mirabend 1.0";
  int compression_level = 2;  // 1 (fastest) .. 9 (smallest)
};

// The package's files before zipping, "mimetype" first.
struct OdtParts {
  std::vector<std::pair<std::string, std::string>> parts;
  const std::string* Find(std::string_view name) const {
    for (const auto& [n, b] : parts)
      if (n == name) return &b;
    return nullptr;
  }
};

OdtParts BuildOdtParts(const model::Document& doc, const OdtWriteOptions& options = {});
// The .odt as bytes. Throws std::runtime_error only when the zip library fails.
std::string WriteOdtBytes(const model::Document& doc, const OdtWriteOptions& options = {});
// Writes the .odt at `path` through a temporary file in the same folder that is renamed into
// place; an existing file is kept (and reported) unless options.replace_existing.
std::optional<WriteError> WriteOdt(const model::Document& doc, const std::string& path,
                                          const OdtWriteOptions& options = {});

}  // namespace engine::odf
