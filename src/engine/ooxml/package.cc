/*
 * Opens a zip held in memory and serves its parts by name, with content types and relationships
 * resolved to absolute part names. The constructor indexes the entries under lower-cased names, so
 * lookups ignore case, and then loads the content types. Each part's bytes come through Open and
 * repeated calls of Stream::Next; Read is a loop over these, and the XML lookups go through Read.
 * Stated sizes are checked before inflating and real sizes during it, against one budget that all
 * streams share. The mutex covers the archive and the counters, and is held for one call at a
 * time.
 */
#include "engine/ooxml/package.h"

#include <zip.h>

#include <algorithm>
#include <cstring>

#include "engine/ooxml/read_xml.h"

namespace engine::ooxml {
namespace {

// Changes ASCII letters only, whatever the locale, so other bytes of a UTF-8 name stay as they
// are.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool Contains(std::string_view hay, std::string_view needle) { return hay.find(needle) != std::string_view::npos; }

// Names inside an OLE compound file are stored as UTF-16LE, so "Wo" has to be searched for as the
// bytes W, 0, o, 0.
std::string Utf16Le(std::string_view ascii) {
  std::string s;
  for (char c : ascii) {
    s += c;
    s += '\0';
  }
  return s;
}

// Explains a file that is not a zip at all.
std::string NotZipReason(std::string_view bytes) {
  static const unsigned char kOle[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), kOle, 8) == 0) {
    if (Contains(bytes, Utf16Le("EncryptedPackage")) || Contains(bytes, Utf16Le("EncryptionInfo")))
      return "the document is password-protected (an encrypted OLE compound file); remove the password and save it again";
    if (Contains(bytes, Utf16Le("WordDocument")))
      return "a Word 97-2003 binary document (.doc); the binary format is not supported, save it as .docx";
    return "an OLE compound file, not a .docx package";
  }
  if (bytes.substr(0, 5) == "{\\rtf") return "an RTF file, not a .docx package";
  if (bytes.empty()) return "the file is empty";
  return "not a zip file (a .docx is a zip package)";
}

// Decodes in one pass, so "%2541" gives "%41" and not "A". A '%' without two hex digits after it
// is kept as written.
std::string PercentDecode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
      out += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

// Recognises the error by how its message starts: "zip bomb" comes from Open and OverBudget,
// "document too large" from ModelBudget::Count. Rewording any of those messages means changing
// this test and its lengths too.
bool IsZipBomb(const InputError& e) {
  return std::strncmp(e.what(), "zip bomb", 8) == 0 || std::strncmp(e.what(), "document too large", 18) == 0;
}

struct Package::Zip {
  zip_t* archive = nullptr;
  ~Zip() {
    // Closes the archive without writing anything back, which suits one opened read-only.
    if (archive) zip_discard(archive);
  }
};

std::string_view RelationshipKind(std::string_view type) {
  std::size_t slash = type.rfind('/');
  return slash == std::string_view::npos ? type : type.substr(slash + 1);
}

// From "/word/document.xml", the target "../media/a.png" starts with the segments of "/word",
// drops "word" at the ".." and gives "/media/a.png". The target "../../a.png" finds nothing left
// to drop at its second ".." and gives an empty name. A target starting with '/' ignores the
// source.
std::string ResolvePartName(std::string_view source, std::string_view target) {
  // Decoding comes before the path is split, so an encoded "%2E%2E" or a backslash meets the same
  // ".." rule as plain text.
  std::string t = PercentDecode(target);
  std::size_t cut = t.find_first_of("#?");
  if (cut != std::string::npos) t.resize(cut);
  std::replace(t.begin(), t.end(), '\\', '/');
  std::string base;
  if (t.empty() || t[0] != '/') {
    std::size_t slash = source.rfind('/');
    base = slash == std::string_view::npos ? std::string() : std::string(source.substr(0, slash));
  }
  std::vector<std::string> segs;
  auto push_path = [&](std::string_view path) {
    std::size_t i = 0;
    // With j set to the path's size for the last segment, i becomes size + 1 and the loop ends; an
    // empty path gives one empty segment, which is skipped.
    while (i <= path.size()) {
      std::size_t j = path.find('/', i);
      if (j == std::string_view::npos) j = path.size();
      std::string_view seg = path.substr(i, j - i);
      if (seg == "..") {
        if (segs.empty()) return false;
        segs.pop_back();
      } else if (!seg.empty() && seg != ".") {
        segs.emplace_back(seg);
      }
      i = j + 1;
    }
    return true;
  };
  if (!push_path(base) || !push_path(t) || segs.empty()) return {};
  std::string out;
  for (const auto& s : segs) out += "/" + s;
  return out;
}

Package::Package(std::string_view bytes, const ReadLimits& limits)
    : zip_(std::make_unique<Zip>()),
      limits_(limits),
      budget_(std::min(limits.max_total_uncompressed,
                       std::max(limits.total_floor, limits.total_ratio * static_cast<std::uint64_t>(bytes.size())))),
      file_bytes_(bytes.size()),
      model_(limits, bytes.size()) {
  if (bytes.size() < 4 || bytes.substr(0, 2) != "PK") throw InputError("", NotZipReason(bytes));
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the buffer. It reads straight from the caller's bytes for as
  // long as the archive is open.
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!src) {
    zip_error_fini(&error);
    throw InputError("", "cannot open the zip package");
  }
  zip_->archive = zip_open_from_source(src, ZIP_RDONLY, &error);
  if (!zip_->archive) {
    // The message is copied before zip_error_fini releases it. A failed open leaves the source
    // with us, so it is freed here; after a successful one the archive owns it.
    int code = zip_error_code_zip(&error);
    std::string what = zip_error_strerror(&error);
    zip_source_free(src);
    zip_error_fini(&error);
    if (code == ZIP_ER_NOZIP) throw InputError("", "truncated or corrupt zip (no central directory)");
    throw InputError("", "corrupt zip (" + Lower(what) + ")");
  }
  zip_error_fini(&error);

  zip_int64_t n = zip_get_num_entries(zip_->archive, 0);
  std::uint64_t declared = 0;
  for (zip_int64_t i = 0; i < n; ++i) {
    const char* name = zip_get_name(zip_->archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    if (!name || !*name) continue;
    std::string s = name;
    // A name ending in '/' is a folder entry, not a part.
    if (s.back() == '/') continue;
    if (s[0] != '/') s = "/" + s;
    // emplace keeps the first entry when two names differ only in case.
    index_.emplace(Lower(s), i);
    zip_stat_t st;
    if (zip_stat_index(zip_->archive, static_cast<zip_uint64_t>(i), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
      declared += st.size;
  }
  // Refuses on the stated sizes before anything is inflated. These may be false, so Stream::Next
  // also counts the bytes that really arrive.
  if (declared > budget_) OverBudget("", declared);
  // Comes last because it reads a part, which needs the finished index.
  LoadContentTypes();
}

std::uint64_t Package::ModelCounted() const { return model_.Counted(); }

void Package::SetModelCounted(std::uint64_t units) { model_.SetCounted(units); }

void Package::CountModel(std::uint64_t units) { model_.Count(units); }

void Package::OverBudget(const std::string& part, std::uint64_t bytes) const {
  throw InputError(part, "zip bomb refused: the parts inflate to " + std::to_string(bytes >> 20) +
                             " MiB or more, over the limit of " + std::to_string(budget_ >> 20) + " MiB (" +
                             std::to_string(limits_.total_ratio) + " times the file's size, at least " +
                             std::to_string(limits_.total_floor >> 20) + " MiB)");
}

Package::~Package() = default;

bool Package::Has(const std::string& part) const { return index_.count(Lower(part)) != 0; }

std::vector<std::string> Package::PartNames() const {
  // The index holds only lower-cased names, so the original spelling is fetched from the archive,
  // under the lock.
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& [lower, i] : index_) {
    const char* name = zip_get_name(zip_->archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    std::string s = name ? name : "";
    out.push_back(s.empty() || s[0] == '/' ? s : "/" + s);
  }
  return out;
}

struct Package::Stream::File {
  zip_file_t* f = nullptr;
};

Package::Stream::Stream(Package& pkg, std::string part) : pkg_(pkg), part_(std::move(part)), file_(std::make_unique<File>()) {}

Package::Stream::~Stream() {
  // The file is null when Next reached the end, a read failed or the entry never opened; nothing
  // is left to close then.
  if (!file_->f) return;
  std::lock_guard lock(pkg_.mutex_);
  zip_fclose(file_->f);
}

// Called with the package's mutex held. Clearing the pointer keeps the destructor from closing the
// file twice, and a stream that has thrown must not be read again. The message has to be a copy,
// since closing the file frees its libzip error.
void Package::Stream::Fail(const std::string& message) {
  zip_fclose(file_->f);
  file_->f = nullptr;
  throw InputError(part_, message);
}

std::unique_ptr<Package::Stream> Package::Open(const std::string& part) {
  // Needs no lock: the index is filled in the constructor and not changed afterwards.
  auto it = index_.find(Lower(part));
  if (it == index_.end()) throw InputError(part, "part is missing");
  auto idx = static_cast<zip_uint64_t>(it->second);
  std::lock_guard lock(mutex_);
  zip_stat_t st;
  if (zip_stat_index(zip_->archive, idx, 0, &st) != 0) throw InputError(part, "corrupt zip entry");
  std::uint64_t size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
  std::uint64_t comp = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
  if (size > limits_.max_part)
    throw InputError(part, "zip bomb refused: part expands to " + std::to_string(size >> 20) + " MiB");
  // Only parts above ratio_floor are held to the ratio, so small, very repetitive ones pass.
  // Taking at least 1 for the compressed size avoids a division by zero.
  if (size > limits_.ratio_floor && size / std::max<std::uint64_t>(comp, 1) > limits_.max_ratio)
    throw InputError(part, "zip bomb refused: part expands " + std::to_string(size / std::max<std::uint64_t>(comp, 1)) +
                               " times its compressed size");
  const std::uint64_t before = counted_[it->second];
  // Adds only what earlier readings of this entry have not counted. With total_read_ 5000, a size
  // of 1000 and 300 already counted, the figure tested is 5000 + 1000 - 300 = 5700.
  if (total_read_ + size - std::min(size, before) > budget_) OverBudget(part, total_read_ + size - std::min(size, before));
  std::unique_ptr<Stream> s(new Stream(*this, part));
  s->file_->f = zip_fopen_index(zip_->archive, idx, 0);
  // Throwing here destroys the stream while the mutex is still held. Its destructor returns before
  // locking only because the file pointer is null.
  if (!s->file_->f) {
    std::string why = Lower(zip_strerror(zip_->archive));
    throw InputError(part, "cannot read zip entry (" + why + ")");
  }
  s->index_ = it->second;
  s->size_ = size;
  return s;
}

// Each call takes the lock anew, so streams on other threads can read between two pieces.
bool Package::Stream::Next(std::string& out, std::size_t max) {
  if (done_) return false;
  std::lock_guard lock(pkg_.mutex_);
  // Reading to the end lets libzip check the CRC; one byte beyond the stated size shows an
  // entry that lies about its size.
  std::uint64_t want = std::min<std::uint64_t>(size_ + 1 - got_, max);
  if (want == 0) Fail("corrupt zip (entry longer than its stated size)");
  const std::size_t at = out.size();
  // Grows the output to the full request, then cuts it back to what arrived, so a failed read
  // leaves the caller's bytes as they were.
  out.resize(at + static_cast<std::size_t>(want));
  zip_int64_t r = zip_fread(file_->f, out.data() + at, want);
  if (r < 0) {
    out.resize(at);
    zip_error_t* e = zip_file_get_error(file_->f);
    std::string why = Lower(zip_error_strerror(e));
    bool crc = zip_error_code_zip(e) == ZIP_ER_CRC;
    Fail(crc ? "corrupt zip (CRC error)" : "corrupt zip (" + why + ")");
  }
  out.resize(at + static_cast<std::size_t>(r));
  got_ += static_cast<std::uint64_t>(r);
  std::uint64_t& counted = pkg_.counted_[index_];
  // Only bytes beyond the furthest earlier reading of this entry count towards the budget.
  if (got_ > counted) {
    pkg_.total_read_ += got_ - counted;
    counted = got_;
    if (pkg_.total_read_ > pkg_.budget_) {
      // OverBudget throws without knowing of the stream, so the file is closed first, while the
      // lock is held.
      zip_fclose(file_->f);
      file_->f = nullptr;
      pkg_.OverBudget(part_, pkg_.total_read_);
    }
  }
  // For a stated size of 10 the first request may ask for 11 bytes; getting all 11 proves the
  // entry longer than stated.
  if (got_ > size_) Fail("corrupt zip (entry longer than its stated size)");
  if (r > 0) return true;
  done_ = true;
  // Closing can itself report an error, so the end counts as good only once it returns 0. The
  // pointer is cleared before the throw so that the destructor leaves it alone.
  int rc = zip_fclose(file_->f);
  file_->f = nullptr;
  if (rc != 0) throw InputError(part_, rc == ZIP_ER_CRC ? "corrupt zip (CRC error)" : "corrupt zip entry");
  return false;
}

std::string Package::Read(const std::string& part) {
  std::unique_ptr<Stream> s = Open(part);
  // Reserved for the stated size (memory is only touched as data arrives, so a false size
  // costs nothing).
  std::string out;
  out.reserve(static_cast<std::size_t>(s->StatedSize()) + 1);
  while (s->Next(out, std::size_t{1} << 20)) {
  }
  return out;
}

void Package::LoadContentTypes() {
  // A package without this part is still accepted: both maps stay empty and ContentType answers
  // "".
  if (!Has("/[Content_Types].xml")) return;
  auto xml = ParseXml(Read("/[Content_Types].xml"), "/[Content_Types].xml", limits_);
  for (pugi::xml_node n : xml->doc.document_element().children()) {
    std::string_view local = LocalName(n.name());
    if (local == "Default")
      defaults_[Lower(n.attribute("Extension").value())] = n.attribute("ContentType").value();
    else if (local == "Override")
      overrides_[Lower(ResolvePartName("/", n.attribute("PartName").value()))] = n.attribute("ContentType").value();
  }
}

std::string Package::ContentType(const std::string& part) const {
  // An override for the exact part wins over the default for its extension.
  auto it = overrides_.find(Lower(part));
  if (it != overrides_.end()) return it->second;
  std::size_t dot = part.rfind('.');
  std::size_t slash = part.rfind('/');
  // A dot before the last slash belongs to a folder: "/a.b/c" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  auto d = defaults_.find(Lower(part.substr(dot + 1)));
  return d == defaults_.end() ? std::string() : d->second;
}

std::vector<Relationship> Package::Relationships(const std::string& source) {
  std::string rels;
  if (source == "/" || source.empty()) {
    rels = "/_rels/.rels";
  } else {
    std::size_t slash = source.rfind('/');
    // "/word/document.xml" gives "/word/_rels/document.xml.rels".
    rels = source.substr(0, slash + 1) + "_rels/" + source.substr(slash + 1) + ".rels";
  }
  std::vector<Relationship> out;
  if (!Has(rels)) return out;
  auto xml = ParseXml(Read(rels), rels, limits_);
  for (pugi::xml_node n : xml->doc.document_element().children()) {
    if (std::string_view(LocalName(n.name())) != "Relationship") continue;
    Relationship r;
    r.id = n.attribute("Id").value();
    r.type = n.attribute("Type").value();
    std::string target = n.attribute("Target").value();
    r.external = Lower(n.attribute("TargetMode").value()) == "external";
    // An external target is no part name, so it is not normalised. An internal one that would
    // leave the package becomes empty, which MainPart skips.
    r.target = r.external ? target : ResolvePartName(source.empty() ? "/" : source, target);
    out.push_back(std::move(r));
  }
  return out;
}

// Tries the package relationships first, then the overrides' content types, then the usual name
// "/word/document.xml". A name found through the overrides is lower-cased, which still works
// because lookups ignore case.
std::string Package::MainPart() {
  std::string main;
  for (const auto& r : Relationships("/")) {
    if (!r.external && RelationshipKind(r.type) == "officeDocument" && !r.target.empty()) {
      main = r.target;
      break;
    }
  }
  if (main.empty()) {
    for (const auto& [part, type] : overrides_) {
      if (Contains(type, "wordprocessingml.document.main+xml") || Contains(type, "wordprocessingml.template.main+xml") ||
          Contains(type, "ms-word.document.macroEnabled.main+xml") || Contains(type, "ms-word.template.macroEnabledTemplate.main+xml")) {
        main = part;
        break;
      }
    }
  }
  if (main.empty() && Has("/word/document.xml")) main = "/word/document.xml";
  if (main.empty()) throw InputError("", "no main document part (not a word-processing package)");
  if (!Has(main)) throw InputError(main, "the main document part is missing from the package");
  std::string type = ContentType(main);
  // Spreadsheets and presentations also name their main part through an officeDocument
  // relationship, so only the content type tells them apart. A part with no known type passes.
  if (Contains(type, "spreadsheetml") || Contains(type, "presentationml"))
    throw InputError(main, "not a word-processing document (content type " + type + ")");
  return main;
}

}  // namespace engine::ooxml
