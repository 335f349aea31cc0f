#pragma once
// The error of writing a file or printing a document, shared by every writer of the engine
// (.docx, PDF) and by printing.

#include <string>

namespace engine {

// Where it failed.
enum class WriteStage {
  Target,  // the target itself: no name given, or a file there that is not to be replaced
  Build,   // making the bytes: the package, the drawing
  Write,   // the file system: the temporary file, its data, the rename
  Print,   // the print server or its queue
};

struct WriteError {
  std::string file;  // the file written, or for a print the document printed
  WriteStage stage = WriteStage::Write;
  std::string reason;  // what went wrong, lower case, no trailing full stop
  // "FILE: reason", or the reason alone when there is no file.
  std::string ToString() const { return file.empty() ? reason : file + ": " + reason; }
};

}  // namespace engine
