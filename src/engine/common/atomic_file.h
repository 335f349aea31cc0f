#pragma once
// Writing a file so that it appears whole or not at all.

#include <optional>
#include <string>
#include <string_view>

#include "engine/common/write_error.h"

namespace engine {

// Whether `path` can be written before the bytes are made: a name is given, and unless
// `replace_existing` no file is there. The error WriteFileAtomically would give, or none.
std::optional<WriteError> CheckTarget(const std::string& path, bool replace_existing);

// Writes `bytes` to `path` through a temporary file of a short name of its own in the same
// folder: its data synced, renamed (or linked) into place, the folder synced. A failed write
// leaves nothing behind and no reader ever sees half a file; the file gets the permissions a
// new file gets (0666 less the umask). Without `replace_existing` a file at `path` is kept,
// also one that appears while writing: "file exists; not replaced" (stage Target). Returns the
// error, if any.
std::optional<WriteError> WriteFileAtomically(const std::string& path, std::string_view bytes,
                                              bool replace_existing);

}  // namespace engine
