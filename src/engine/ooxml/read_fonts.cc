/*
 * Loads the fonts embedded in a document by following each embed element of the font table through
 * its relationship to a part, then reading the part and applying its key if it has one. A font
 * that fails a check is reported to the sink and left out while the rest go on, but an error that
 * IsZipBomb recognises is thrown on to the caller.
 */
#include "engine/ooxml/read_fonts.h"

#include <cstring>
#include <map>
#include <string_view>

#include "engine/ooxml/font_key.h"

namespace engine::ooxml {

namespace {

// The smallest font file: an sfnt header and one table record is already 28 bytes, and the key
// covers the first 32.
constexpr std::size_t kMinFontBytes = 32;

}  // namespace

std::vector<model::EmbeddedFont> ReadEmbeddedFonts(Package& pkg, const XmlPart& font_table, DiagnosticSink& sink) {
  std::vector<model::EmbeddedFont> out;
  std::map<std::string, Relationship> rels;
  bool rels_read = false;
  for (pugi::xml_node font : font_table.doc.document_element().children("w:font")) {
    const std::string family = font.attribute("w:name").value();
    for (const EmbedElement& e : kEmbedElements) {
      pugi::xml_node embed = font.child(e.name);
      if (!embed) continue;
      auto skip = [&](const std::string& part, const std::string& why) {
        // Skipping seven characters drops "w:embed", so "w:embedBold" is reported as "Bold".
        sink.Add(part, "embedded font \"" + family + "\" (" + (e.name + 7) + ") left out: " + why);
      };
      // Relationships are read at the first embed element, so a table without one never needs
      // them.
      if (!rels_read) {
        rels_read = true;
        try {
          for (auto& r : pkg.Relationships(font_table.name)) rels.emplace(r.id, r);
        } catch (const InputError& err) {
          if (IsZipBomb(err)) throw;
          sink.Add(err.part.empty() ? font_table.name : err.part, std::string("embedded fonts left out: ") + err.what());
          // `out` is still empty here, since no font can be loaded before the relationships are.
          return out;
        }
      }
      auto rel = rels.find(embed.attribute("r:id").value());
      if (rel == rels.end() || rel->second.external || rel->second.target.empty() || !pkg.Has(rel->second.target)) {
        skip(font_table.name, "its part is missing");
        continue;
      }
      const std::string& part = rel->second.target;
      std::optional<FontKey> key;
      if (pugi::xml_attribute k = embed.attribute("w:fontKey")) {
        // The key is checked before the part is read, so a malformed one costs no read.
        key = ParseFontKey(k.value());
        if (!key) {
          skip(font_table.name, std::string("font key \"") + k.value() + "\" is not a GUID");
          continue;
        }
      } else if (pkg.ContentType(part).find("obfuscatedFont") != std::string::npos) {
        skip(part, "the part is obfuscated and no key is given");
        continue;
      }
      std::string bytes;
      try {
        bytes = pkg.Read(part);
      } catch (const InputError& err) {
        if (IsZipBomb(err)) throw;
        skip(part, err.what());
        continue;
      }
      // This must precede ApplyFontKey, which works on the first 32 bytes; a part of 31 bytes is
      // refused even without a key.
      if (bytes.size() < kMinFontBytes) {
        skip(part, "the part is too short to be a font (" + std::to_string(bytes.size()) + " bytes)");
        continue;
      }
      if (key) ApplyFontKey(bytes, *key);
      out.push_back({family, e.bold, e.italic, std::make_shared<const std::string>(std::move(bytes))});
    }
  }
  return out;
}

}  // namespace engine::ooxml
