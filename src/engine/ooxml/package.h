#pragma once
// The package level of a .docx: the zip container, content types, relationships. Part names
// are absolute ("/word/document.xml") once resolved, and always resolve inside the package.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ooxml/docx_reader.h"
#include "engine/ooxml/model_budget.h"

namespace engine::ooxml {

// Thrown inside the reader for input that cannot be used; ReadDocx turns it into a ReadError.
struct InputError : std::runtime_error {
  InputError(std::string part, const std::string& message) : std::runtime_error(message), part(std::move(part)) {}
  std::string part;
};

// A refusal to expand a part (or the package) beyond the limits: it ends the reading even
// where a fault of the same part would only be passed over.
// Whether `e` refuses input for its size (a zip bomb, a document over its budget): an error
// no optional part may pass over.
bool IsZipBomb(const InputError& e);

struct Relationship {
  std::string id;
  std::string type;    // full relationship type URI
  std::string target;  // resolved part name, or the target as written when external
  bool external = false;
};

// The last segment of a relationship type ("officeDocument", "styles", ...), for both the
// transitional and the strict URIs.
std::string_view RelationshipKind(std::string_view type);

// Joins `target` onto the folder of `source` and normalises "." and ".."; empty when the
// result would leave the package. `source` is an absolute part name ("/" for the package).
std::string ResolvePartName(std::string_view source, std::string_view target);

class Package {
 public:
  // Opens the zip held in `bytes` (kept alive by the caller). Throws InputError.
  Package(std::string_view bytes, const ReadLimits& limits);
  ~Package();
  Package(const Package&) = delete;
  Package& operator=(const Package&) = delete;

  // A part read as it is inflated, with the checks of Read. Reading parts (through streams or
  // Read) from several threads at once is safe; one stream is read by one thread at a time.
  class Stream {
   public:
    ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    // Appends up to `max` more bytes of the part to `out`; false, with nothing appended, once
    // the part has ended and its CRC was found right. Throws InputError.
    bool Next(std::string& out, std::size_t max);
    // The size the zip states for the part.
    std::uint64_t StatedSize() const { return size_; }

   private:
    friend class Package;
    Stream(Package& pkg, std::string part);
    void Fail(const std::string& message);
    Package& pkg_;
    std::string part_;
    struct File;
    std::unique_ptr<File> file_;
    std::int64_t index_ = 0;
    std::uint64_t size_ = 0, got_ = 0;
    bool done_ = false;
  };

  bool Has(const std::string& part) const;
  // The size of the package's file.
  std::uint64_t FileBytes() const { return file_bytes_; }
  // The part's bytes; throws InputError when missing, corrupt, or over the limits.
  std::string Read(const std::string& part);
  // The part opened for reading in pieces; throws as Read does.
  std::unique_ptr<Stream> Open(const std::string& part);
  std::string ContentType(const std::string& part) const;  // "" when none applies
  // Relationships of `source` ("/" for the package's own); empty when it has none. Throws
  // InputError when the relationships part is malformed.
  std::vector<Relationship> Relationships(const std::string& source);
  // Every part name in the package.
  std::vector<std::string> PartNames() const;
  // The main document part, found through the package relationships (or the content types
  // when a producer left them out). Throws InputError when there is none.
  std::string MainPart();
  // Counts `units` (characters, 16 for each run) towards the model's budget for a package of
  // this size; throws InputError (a size error, see IsZipBomb) when the document is over it.
  void CountModel(std::uint64_t units);
  // What CountModel has counted, and setting it back to an earlier figure (for content read
  // again after a first attempt was given up).
  std::uint64_t ModelCounted() const;
  void SetModelCounted(std::uint64_t units);

 private:
  void LoadContentTypes();
  [[noreturn]] void OverBudget(const std::string& part, std::uint64_t bytes) const;
  struct Zip;
  std::unique_ptr<Zip> zip_;
  ReadLimits limits_;
  std::uint64_t budget_ = 0;  // bytes all parts may inflate to, together
  std::uint64_t total_read_ = 0;
  std::uint64_t file_bytes_ = 0;
  ModelBudget model_;  // characters and runs the model may hold, counted beside the inflating
  // Guards the archive (libzip is not safe for concurrent use) and the counters.
  mutable std::mutex mutex_;
  // Bytes of each entry the budget has counted: a part read again counts only what it
  // reads beyond its earlier reading.
  std::map<std::int64_t, std::uint64_t> counted_;
  std::map<std::string, std::int64_t> index_;  // lower-cased part name -> zip index
  std::map<std::string, std::string> defaults_, overrides_;  // lower-cased extension / part name -> type
};

}  // namespace engine::ooxml
