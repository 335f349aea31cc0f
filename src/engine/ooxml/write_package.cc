#include "engine/ooxml/write_package.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <set>
#include <cstring>
#include <stdexcept>

#include "engine/common/jobs.h"
#include "engine/ooxml/write_xml.h"
#include "engine/ooxml/xml_chars.h"

namespace engine::ooxml {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string TypeForExtension(const std::string& ext) {
  static const std::map<std::string, std::string> k = {
      {"png", "image/png"},         {"jpg", "image/jpeg"},   {"jpeg", "image/jpeg"},  {"gif", "image/gif"},
      {"bmp", "image/bmp"},         {"tif", "image/tiff"},   {"tiff", "image/tiff"},  {"emf", "image/x-emf"},
      {"wmf", "image/x-wmf"},       {"svg", "image/svg+xml"}, {"wdp", "image/vnd.ms-photo"},
      {"bin", "application/vnd.openxmlformats-officedocument.oleObject"},
      {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"}};
  auto it = k.find(ext);
  return it == k.end() ? "application/octet-stream" : it->second;
}

}  // namespace

std::string PartRels::Add(std::string_view kind, std::string_view target, bool external) {
  Rel r;
  r.id = "rId" + std::to_string(rels_.size() + 1);
  r.type = kind.find("://") == std::string_view::npos ? std::string(kRelBase) + std::string(kind) : std::string(kind);
  r.target = std::string(target);
  r.external = external;
  rels_.push_back(std::move(r));
  return rels_.back().id;
}

std::string PartRels::Xml() const {
  std::string s;
  XmlWriter w(s);
  w.Declaration();
  w.Open("Relationships").Attr("xmlns", "http://schemas.openxmlformats.org/package/2006/relationships");
  for (const Rel& r : rels_) {
    w.Open("Relationship").Attr("Id", r.id).Attr("Type", r.type).Attr("Target", r.target);
    if (r.external) w.Attr("TargetMode", "External");
    w.Close("Relationship");
  }
  w.Close("Relationships");
  return s;
}

std::string OutParts::Place(std::string name, std::string content_type, std::string bytes) {
  if (!name.empty() && name.front() == '/') name.erase(0, 1);
  std::string candidate = name;
  for (int n = 2;; ++n) {
    auto it = index_.find(Lower(candidate));
    if (it == index_.end()) break;
    if (parts_[it->second].bytes == bytes) return parts_[it->second].name;
    std::size_t slash = name.rfind('/');
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = name.size();
    candidate = name.substr(0, dot) + "_" + std::to_string(n) + name.substr(dot);
  }
  index_.emplace(Lower(candidate), parts_.size());
  parts_.push_back({candidate, std::move(content_type), std::move(bytes)});
  return candidate;
}

void OutParts::PlaceDeflated(std::string name, std::string content_type, DeflatedPart deflated) {
  index_.emplace(Lower(name), parts_.size());
  parts_.push_back({std::move(name), std::move(content_type), std::string(), std::move(deflated)});
}

const OutPart* OutParts::Find(std::string_view name) const {
  auto it = index_.find(Lower(name));
  return it == index_.end() ? nullptr : &parts_[it->second];
}

std::string OutParts::ContentTypesXml() const {
  std::string s;
  XmlWriter w(s);
  w.Declaration();
  w.Open("Types").Attr("xmlns", "http://schemas.openxmlformats.org/package/2006/content-types");
  w.Open("Default")
      .Attr("Extension", "rels")
      .Attr("ContentType", "application/vnd.openxmlformats-package.relationships+xml")
      .Close("Default");
  w.Open("Default").Attr("Extension", "xml").Attr("ContentType", "application/xml").Close("Default");
  // A part that came without a content type gets one from its extension: an untyped part makes
  // the package invalid.
  std::set<std::string> defaults = {"rels", "xml"};
  for (const OutPart& p : parts_) {
    if (!p.content_type.empty()) continue;
    std::size_t dot = p.name.rfind('.');
    std::size_t slash = p.name.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) continue;
    std::string ext = Lower(p.name.substr(dot + 1));
    if (!defaults.insert(ext).second) continue;
    w.Open("Default").Attr("Extension", ext).Attr("ContentType", TypeForExtension(ext)).Close("Default");
  }
  for (const OutPart& p : parts_) {
    if (p.content_type.empty()) continue;
    w.Open("Override").Attr("PartName", "/" + p.name).Attr("ContentType", p.content_type).Close("Override");
  }
  w.Close("Types");
  return s;
}

std::string RelativeTarget(std::string_view source_part, std::string_view target_part) {
  if (!target_part.empty() && target_part.front() == '/') target_part.remove_prefix(1);
  std::size_t slash = source_part.rfind('/');
  std::string_view folder = slash == std::string_view::npos ? std::string_view() : source_part.substr(0, slash + 1);
  if (!folder.empty() && target_part.substr(0, folder.size()) == folder) return std::string(target_part.substr(folder.size()));
  return "/" + std::string(target_part);
}

namespace {

// A part's bytes deflated, and how far libzip has read them.
struct Deflated {
  DeflatedPart own;                       // deflated here
  const DeflatedPart* given = nullptr;  // deflated as it was written: the part's own, not a copy
  std::size_t chunk = 0, at = 0;  // where reading has come to: the piece, the offset in it
  const DeflatedPart& Part() const { return given != nullptr ? *given : own; }
};

// Large parts are deflated in pieces of this size side by side, each piece primed with the 32 KB
// before it (as pigz does), so that the stream is as small as one made whole. The pieces are
// cut at the same places whatever the number of threads: the bytes never depend on it.
constexpr std::size_t kPiece = 256 * 1024;
constexpr std::size_t kWindow = 32 * 1024;
// What the writer hands over at a time is some 256 KB (a block or more): room for it past a batch.
constexpr std::size_t kStretchRoom = 512 * 1024;
constexpr int kMaxBatch = 4;

// One piece as raw deflate, primed with `dictionary` (the bytes before it, none for the first);
// the last one ends the stream.
std::string DeflateStretch(std::string_view dictionary, std::string_view piece, bool last, int level) {
  z_stream z{};
  // Raw deflate, as a zip entry holds it.
  if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("zip: cannot start deflating");
  if (!dictionary.empty())
    deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dictionary.data()), static_cast<uInt>(dictionary.size()));
  std::string out(deflateBound(&z, static_cast<uLong>(piece.size())) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
  z.avail_in = static_cast<uInt>(piece.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
  out.resize(z.total_out);
  // The bound is a whole piece or more; the pieces of a large part wait side by side to be joined.
  out.shrink_to_fit();
  deflateEnd(&z);
  if (rc != (last ? Z_STREAM_END : Z_OK) || z.avail_in != 0) throw std::runtime_error("zip: cannot deflate a part");
  return out;
}

// Piece `k` of `bytes` as raw deflate; the last one ends the stream.
std::string DeflatePiece(std::string_view bytes, std::size_t k, int level) {
  const std::size_t begin = k * kPiece, end = std::min(bytes.size(), begin + kPiece);
  const std::size_t from = begin > kWindow ? begin - kWindow : 0;
  return DeflateStretch(bytes.substr(from, begin - from), bytes.substr(begin, end - begin), end == bytes.size(), level);
}

std::uint32_t Crc(std::uint32_t crc, std::string_view bytes) {
  return static_cast<std::uint32_t>(crc32_z(crc, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

// Every part deflated, the pieces of all parts side by side.
std::vector<Deflated> DeflateAll(const std::vector<OutPart>& parts, int level) {
  struct Task {
    std::size_t part, piece;
  };
  std::vector<Task> tasks;
  std::vector<std::size_t> first(parts.size());
  std::vector<Deflated> out(parts.size());
  for (std::size_t i = 0; i < parts.size(); ++i) {
    first[i] = tasks.size();
    if (parts[i].deflated) {  // deflated as it was written
      out[i].given = &*parts[i].deflated;
      continue;
    }
    const std::size_t pieces = std::max<std::size_t>(1, (parts[i].bytes.size() + kPiece - 1) / kPiece);
    for (std::size_t k = 0; k < pieces; ++k) tasks.push_back({i, k});
  }
  std::vector<std::string> done(tasks.size());
  std::vector<std::uint32_t> crcs(tasks.size());
  // The bytes of piece `t` of its part.
  auto piece = [&](std::size_t t) {
    const std::string& bytes = parts[tasks[t].part].bytes;
    const std::size_t begin = std::min(bytes.size(), tasks[t].piece * kPiece);
    return std::string_view(bytes).substr(begin, kPiece);
  };
  auto deflate = [&](std::size_t t) {
    done[t] = DeflatePiece(parts[tasks[t].part].bytes, tasks[t].piece, level);
    // Each piece's CRC beside its deflating, combined in order below.
    crcs[t] = Crc(Crc(0, {}), piece(t));
  };
  // Threads cost more than they save while the parts are smaller than a piece or two: the
  // pieces are the same either way.
  std::size_t total = 0;
  for (const OutPart& p : parts) total += p.bytes.size();
  if (total < 2 * kPiece) {
    for (std::size_t t = 0; t < tasks.size(); ++t) deflate(t);
  } else {
    engine::ParallelFor(tasks.size(), deflate);
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::size_t end = i + 1 < parts.size() ? first[i + 1] : tasks.size();
    if (first[i] == end) continue;  // deflated as it was written
    DeflatedPart& d = out[i].own;
    d.data.reserve(end - first[i]);
    uLong crc = crc32_z(0, nullptr, 0);
    for (std::size_t t = first[i]; t < end; ++t) {
      d.data.push_back(std::move(done[t]));
      crc = crc32_combine(crc, crcs[t], static_cast<z_off_t>(piece(t).size()));
    }
    d.size = parts[i].bytes.size();
    d.crc = static_cast<std::uint32_t>(crc);
  }
  return out;
}

// A zip source of deflated bytes, which libzip writes as they are.
zip_int64_t DeflatedSource(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto* d = static_cast<Deflated*>(userdata);
  switch (cmd) {
    case ZIP_SOURCE_OPEN:
      d->chunk = d->at = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      const std::vector<std::string>& chunks = d->Part().data;
      zip_uint64_t n = 0;
      while (n < len && d->chunk < chunks.size()) {
        const std::string& c = chunks[d->chunk];
        const std::size_t take = static_cast<std::size_t>(std::min<zip_uint64_t>(len - n, c.size() - d->at));
        std::memcpy(static_cast<char*>(data) + n, c.data() + d->at, take);
        n += take;
        d->at += take;
        if (d->at == c.size()) {
          ++d->chunk;
          d->at = 0;
        }
      }
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_STAT: {
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->size = d->Part().size;
      st->comp_size = d->Part().DataSize();
      st->comp_method = ZIP_CM_DEFLATE;
      st->crc = d->Part().crc;
      st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
      return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR: {
      auto* e = static_cast<int*>(data);
      e[0] = e[1] = 0;
      return 2 * sizeof(int);
    }
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SUPPORTS, -1);
    default:
      return -1;
  }
}

}  // namespace

std::string ZipParts(std::vector<OutPart> parts, int level) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (!out) throw std::runtime_error(std::string("zip: ") + zip_error_strerror(&error));
  zip_t* za = zip_open_from_source(out, ZIP_TRUNCATE, &error);
  if (!za) {
    zip_source_free(out);
    throw std::runtime_error(std::string("zip: ") + zip_error_strerror(&error));
  }
  zip_source_keep(out);
  auto fail = [&](const std::string& what) {
    std::string msg = "zip: " + what + ": " + zip_strerror(za);
    zip_discard(za);
    zip_source_free(out);
    throw std::runtime_error(msg);
  };
  // An XML part is written as XML whatever it carries from the file it came from (kept parts,
  // properties kept as read): what is not UTF-8 or not an XML character does not go out.
  std::vector<OutPart> mended_parts;
  const std::vector<OutPart>* out_parts = &parts;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const OutPart& p = parts[i];
    if (!p.deflated && (p.name.ends_with(".xml") || p.name.ends_with(".rels")) && !IsValidXmlText(p.bytes)) {
      if (mended_parts.empty()) mended_parts = parts;
      MakeValidXmlText(mended_parts[i].bytes);
      out_parts = &mended_parts;
    }
  }
  // Every part deflated on its own, side by side; the zip takes them as they are, in order.
  std::vector<Deflated> deflated = DeflateAll(*out_parts, level);
  for (std::size_t i = 0; i < out_parts->size(); ++i) {
    const OutPart& p = (*out_parts)[i];
    zip_source_t* src = zip_source_function(za, DeflatedSource, &deflated[i]);
    if (!src) fail(p.name);
    zip_int64_t idx = zip_file_add(za, p.name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (idx < 0) {
      zip_source_free(src);
      fail(p.name);
    }
    // The zip's own timestamps would make two writes of one document differ.
    zip_file_set_mtime(za, static_cast<zip_uint64_t>(idx), 315532800 + 86400, 0);
  }
  if (zip_close(za) < 0) fail("closing");
  // The archive holds them now: the parts go before it is read back, not after.
  deflated.clear();
  parts.clear();
  mended_parts.clear();
  std::string bytes;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_source_stat(out, &st) < 0 || zip_source_open(out) < 0) {
    zip_source_free(out);
    throw std::runtime_error("zip: cannot read back the archive");
  }
  bytes.resize(st.size);
  zip_int64_t got = zip_source_read(out, bytes.data(), st.size);
  zip_source_close(out);
  zip_source_free(out);
  if (got < 0 || static_cast<zip_uint64_t>(got) != st.size) throw std::runtime_error("zip: cannot read back the archive");
  return bytes;
}

PartDeflater::PartDeflater(int level)
    : level_(level),
      helpers_(engine::Jobs() > 1 ? engine::Jobs() - 1 : 0),
      // With helpers, a batch for each of them, small enough that the last one left for Finish
      // is short, and at most kMaxBatch: the writer makes its bytes more slowly than that many
      // helpers deflate them, and more would only hold more in memory (two batches stand at a
      // time, the one deflated and the one filling). Without, a batch of many pieces in one go.
      batch_(helpers_ > 0 ? std::clamp(helpers_, 2, kMaxBatch) : 16),
      crc_(Crc(0, {})) {}

PartDeflater::~PartDeflater() {
  if (worker_.joinable()) worker_.join();
}

void PartDeflater::Add(std::string_view bytes) {
  size_ += bytes.size();
  pending_ += bytes;
  stretches_.push_back(bytes.size());
  if (pending_.size() > batch_ * kPiece) Hand(false);
}

DeflatedPart PartDeflater::Finish() {
  Hand(true);
  DeflatedPart out{std::move(data_), size_, crc_};
  data_.clear();
  return out;
}

// Hands over the pieces that pending_ holds whole and that more bytes follow (all of them, the
// last perhaps short, when `finish`), cut where DeflatePiece cuts the part made whole. They are
// deflated on the helpers while the writer goes on, or here when there are none or it is the end.
void PartDeflater::Hand(bool finish) {
  Collect();
  auto b = std::make_unique<Batch>();
  b->pieces = finish ? std::max<std::size_t>(1, (pending_.size() + kPiece - 1) / kPiece) : (pending_.size() - 1) / kPiece;
  b->last = finish;
  b->checked = checked_;
  b->stretches = std::move(stretches_);
  stretches_.clear();
  b->window = std::move(window_);
  const std::size_t used = std::min(pending_.size(), b->pieces * kPiece);
  window_.assign(pending_, used - std::min(used, kWindow), std::min(used, kWindow));
  std::string rest = pending_.substr(used);
  b->bytes = std::move(pending_);
  pending_ = std::move(rest);
  // At the size a batch takes (with the stretch that passes its end), once: grown by doubling,
  // it would keep up to as much again unused.
  if (!finish) pending_.reserve(batch_ * kPiece + kStretchRoom);
  checked_ = pending_.size();  // the batch checks all it holds
  if (finish || helpers_ == 0) {
    Run(*b, level_, 0);
    Take(*b);
    return;
  }
  flight_ = std::move(b);
  worker_ = std::thread([this] { Run(*flight_, level_, helpers_); });
}

// Checks the batch's stretches and takes their CRC, then deflates its pieces on `threads`.
void PartDeflater::Run(Batch& b, int level, int threads) {
  try {
    std::string_view bytes = b.bytes;
    std::size_t at = b.checked;
    b.crc = Crc(0, {});
    for (std::size_t n : b.stretches) {
      const std::string_view s = bytes.substr(at, n);
      b.valid = b.valid && IsValidXmlText(s);
      b.crc = Crc(b.crc, s);
      at += n;
    }
    b.crc_size = at - b.checked;
    std::vector<std::string> done(b.pieces);
    engine::ParallelFor(
        b.pieces,
        [&](std::size_t k) {
          const std::size_t begin = k * kPiece, end = std::min(bytes.size(), begin + kPiece);
          const std::string_view dictionary = k == 0 ? std::string_view(b.window) : bytes.substr(begin - kWindow, kWindow);
          done[k] = DeflateStretch(dictionary, bytes.substr(begin, end - begin), b.last && end == bytes.size(), level);
        },
        threads);
    b.data = std::move(done);
  } catch (...) {
    b.error = std::current_exception();
  }
}

void PartDeflater::Take(Batch& b) {
  if (b.error) std::rethrow_exception(b.error);
  for (std::string& d : b.data) data_.push_back(std::move(d));
  crc_ = static_cast<std::uint32_t>(crc32_combine(crc_, b.crc, static_cast<z_off_t>(b.crc_size)));
  valid_ = valid_ && b.valid;
}

// Waits for the batch being deflated and takes what it gave.
void PartDeflater::Collect() {
  if (!worker_.joinable()) return;
  worker_.join();
  std::unique_ptr<Batch> b = std::move(flight_);
  Take(*b);
}

}  // namespace engine::ooxml
