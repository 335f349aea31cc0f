#pragma once
// Opening the FILE of the command line whatever its kind: .docx (and its siblings) by the OOXML
// reader, OpenDocument text (.odt, .ott, .fodt) by the ODF reader, and .doc and .rtf through
// LibreOffice, which converts a private copy to .docx in a private folder.

#include <chrono>
#include <future>
#include <string>

#include "engine/ooxml/docx_reader.h"

namespace app {

enum class InputKind { Docx, Odf, WordBinary, Rtf };

// The kind, from the file's first bytes (and its extension where the bytes leave it open:
// an OpenDocument zip whose mimetype entry is not first).
InputKind KindOf(const std::string& path);

struct ConvertOptions {
  // The LibreOffice program: a name looked up in PATH, or a path. MIRABEND_SOFFICE overrides it.
  std::string soffice = "soffice";
  // The conversion is ended (LibreOffice killed) after this long. MIRABEND_CONVERT_TIMEOUT
  // (seconds) overrides it.
  std::chrono::milliseconds timeout = std::chrono::seconds(60);
  // With the environment's overrides applied.
  static ConvertOptions FromEnvironment();
};

// Loads the font configuration that laying the input out needs, on a thread of its own, so that
// it comes while the input is read; the future waits for it when it goes.
std::future<void> LoadFontsMeanwhile();

// Reads `path` into the model. Errors name `path` (never a temporary copy).
engine::ooxml::ReadResult ReadInput(const std::string& path, const ConvertOptions& convert = ConvertOptions::FromEnvironment());

}  // namespace app
