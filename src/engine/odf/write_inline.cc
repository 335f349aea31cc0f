/*
 * Turns the text of one paragraph, run by run, into ODF inline markup appended to the caller's
 * string. Kept characters first pass through Open, which changes link and span only when the
 * attributes call for it, then gather in a buffer that is escaped and written out before the next
 * tag. Notes send their story back through WriteStory, and pictures are entered in a store shared
 * by the whole package. Link and span stay open from one run to the next, so the paragraph has to
 * end with CloseAll.
 */
#include "engine/odf/write_inline.h"

#include <cstdio>

#include "engine/odf/media_types.h"
#include "engine/odf/write_props.h"
#include "engine/ooxml/write_xml.h"

namespace engine::odf {

using namespace engine::model;

namespace {

// There are 914400 EMU to the inch, so 457200 gives "0.500000in".
std::string Inches(std::int64_t emu) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6fin", static_cast<double>(emu) / 914400.0);
  return buf;
}

}  // namespace

void InlineOut::Run(std::u16string_view text, const Attributes& a, bool skip_own_ref) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == kNoteReference) {
      if (skip_own_ref) continue;
      Open(a);
      Note(a);
      continue;
    }
    if (c == kObjectChar) {
      Open(a);
      Object(a);
      continue;
    }
    // XML 1.0 forbids nearly every control character below 0x20, so all but the four handled
    // further down are dropped here along with the marks and breaks.
    if (c == kPageBreak || c == kColumnBreak || c == kParagraphMark || c == kCellOrRowMark ||
        (c < 0x20 && c != kTab && c != kLineBreak && c != kNonBreakingHyphen && c != kSoftHyphen))
      continue;
    Open(a);
    if (c == u' ') {
      if (at_start_ || last_space_) {
        ++pending_spaces_;
        at_start_ = last_space_ = false;
      } else {
        FlushSpaces();
        chunk_.push_back(u' ');
        last_space_ = true;
      }
      continue;
    }
    FlushSpaces();
    at_start_ = last_space_ = false;
    if (c == kTab || c == kLineBreak) {
      FlushChunk();
      xml_ += c == kTab ? "<text:tab/>" : "<text:line-break/>";
    } else {
      chunk_.push_back(c == kNonBreakingHyphen ? u'\u2011' : c == kSoftHyphen ? u'\u00AD' : c);
    }
  }
  // Only the buffers are emptied here; the span stays open so that a following run of the same
  // style continues it.
  FlushSpaces();
  FlushChunk();
}

void InlineOut::CloseAll() {
  FlushSpaces();
  FlushChunk();
  // The span lies inside the link, so it has to end first for the tags to nest.
  if (!span_.empty()) xml_ += "</text:span>";
  span_.clear();
  if (link_) xml_ += "</text:a>";
  link_ = nullptr;
}

void InlineOut::Raw(const std::string& xml) {
  CloseAll();
  xml_ += xml;
}

void InlineOut::FlushChunk() {
  if (chunk_.empty()) return;
  ooxml::AppendEscaped(xml_, std::u16string_view(chunk_));
  chunk_.clear();
}

void InlineOut::FlushSpaces() {
  if (pending_spaces_ == 0) return;
  FlushChunk();
  xml_ += pending_spaces_ == 1 ? "<text:s/>" : "<text:s text:c=\"" + std::to_string(pending_spaces_) + "\"/>";
  pending_spaces_ = 0;
}

void InlineOut::Open(const Attributes& a) {
  const std::string* link = a.hyperlink ? a.hyperlink.get() : nullptr;
  const std::string span = a.props ? out_.styles.Text(*a.props) : std::string();
  // Links are compared by text as well as by pointer, so runs with separate copies of one address
  // share a link. A real change closes the span too, which clears span_ and lets the check below
  // open it again inside the new link.
  if (link != link_ && !(link && link_ && *link == *link_)) {
    CloseAll();
    if (link) xml_ += "<text:a xlink:type=\"simple\" xlink:href=\"" + Esc(*link) + "\">";
    link_ = link;
  }
  if (span != span_) {
    FlushSpaces();
    FlushChunk();
    if (!span_.empty()) xml_ += "</text:span>";
    if (!span.empty()) xml_ += "<text:span text:style-name=\"" + Esc(span) + "\">";
    span_ = span;
  }
}

void InlineOut::Note(const Attributes& a) {
  FlushSpaces();
  FlushChunk();
  at_start_ = last_space_ = false;
  if (!a.note) return;
  const auto& notes = a.note->endnote ? out_.doc.endnotes : out_.doc.footnotes;
  auto it = notes.find(a.note->id);
  // A reference whose story is missing writes nothing and uses up no number; footnotes and
  // endnotes otherwise count in one sequence.
  if (it == notes.end()) return;
  const int n = ++out_.notes;
  xml_ += std::string("<text:note text:id=\"ftn") + std::to_string(n) + "\" text:note-class=\"" +
          (a.note->endnote ? "endnote" : "footnote") + "\"><text:note-citation>" + std::to_string(n) +
          "</text:note-citation><text:note-body>" + WriteStory(out_, it->second, false, true) +
          "</text:note-body></text:note>";
}

void InlineOut::Object(const Attributes& a) {
  FlushSpaces();
  FlushChunk();
  at_start_ = last_space_ = false;
  const ObjectData empty;
  const ObjectData& o = a.object ? *a.object : empty;
  std::string frame = "<draw:frame text:anchor-type=\"as-char\" svg:width=\"" + Inches(o.width_emu) +
                      "\" svg:height=\"" + Inches(o.height_emu) + "\">";
  // The picture shown, or else the first picture the object holds.
  const PartData* image = nullptr;
  if (auto shown = o.parts.find(o.picture); !o.picture.empty() && shown != o.parts.end()) image = &shown->second;
  for (const auto& [id, part] : o.parts)
    if (part.content_type.starts_with("image/") && !image) image = &part;
  if (image) {
    // Keyed by the address of the bytes: a buffer used twice is stored once, while equal bytes in
    // two buffers make two files.
    auto placed = out_.pictures.placed.find(image->bytes.data());
    std::string path;
    if (placed != out_.pictures.placed.end()) {
      path = placed->second;
    } else {
      path = "Pictures/image" + std::to_string(out_.pictures.files.size() + 1) + ExtensionOf(image->content_type);
      out_.pictures.files[path] = {image->bytes, image->content_type};
      out_.pictures.placed[image->bytes.data()] = path;
    }
    frame += "<draw:image xlink:href=\"" + path +
             "\" xlink:type=\"simple\" xlink:show=\"embed\" xlink:actuate=\"onLoad\"/>";
  } else {
    frame += "<draw:text-box/>";
  }
  xml_ += frame + "</draw:frame>";
}

}  // namespace engine::odf
