#pragma once
// Writing a file so that it appears whole or not at all.

#include <chrono>
#include <functional>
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

// The same, for a file made in pieces: the temporary file is made at once and the bytes go to
// it as they come (buffered), so that a large file is never held in memory whole. Commit puts
// it in place as WriteFileAtomically does; a writer destroyed without Commit, or whose writing
// failed, leaves nothing behind.
class AtomicFileWriter {
 public:
  AtomicFileWriter(std::string path, bool replace_existing);
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
  ~AtomicFileWriter();

  // The first failure (no temporary file, a failed write), if any.
  const std::optional<WriteError>& error() const { return error_; }
  // Adds `bytes`; false once writing has failed.
  bool Write(std::string_view bytes);
  // Writes what is buffered, syncs and moves the file into place. Returns the error, if any.
  std::optional<WriteError> Commit();

 private:
  bool Flush();
  std::string path_, tmp_path_;
  bool replace_;
  int fd_ = -1;
  std::string buffer_;
  std::optional<WriteError> error_;
};

// The names a new file may take, in order: name(1), name(2), ...; "" ends the series.
using NameSeries = std::function<std::string(int n)>;

// As WriteFileAtomically without replacing, to the first name of `names` that is free when the
// file is put in place: each is taken by link (or renameat2 with RENAME_NOREPLACE) in the one
// step that puts the file there, so that writers side by side never take the same name and
// none of them loses its file. `written` gets the name taken. When the series ends first:
// "file exists; not replaced" (stage Target) for the last name tried.
std::optional<WriteError> WriteFileToFreeName(const NameSeries& names, std::string_view bytes, std::string& written);

// Installs handlers of SIGINT, SIGTERM and SIGHUP that remove the temporary file being
// written, if any, then end the process by the same signal as before. Call once, early.
void RemoveTemporaryOnSignals();

// Removes from `folder` the temporary files of this writer (".mirabend-" and six letters or
// digits, regular files of this user) that were last changed more than `age` ago: what a
// killed process left. Younger ones may belong to a write going on. Errors are passed over.
void RemoveStaleTemporaries(const std::string& folder, std::chrono::seconds age = std::chrono::hours(1));

}  // namespace engine
