#pragma once
// FILE as a desktop passes it: a path, or a file:// URI (a file manager's "Open with", the
// desktop entry's %U).

#include <optional>
#include <string>
#include <string_view>

namespace app {

// The path a local file:// URI names ("file:///a/b%20c.docx", "file://localhost/...",
// "file:/a/b"), percent-decoded; `error` says why when there is none (another host, an encoded
// NUL or slash-less path, a bad escape). An argument that is no URI comes back unchanged.
std::optional<std::string> PathOfArgument(std::string_view argument, std::string& error);

}  // namespace app
