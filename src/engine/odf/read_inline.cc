// Inline content of a paragraph: text with ODF's whitespace rules, spaces, tabs and breaks,
// spans and links, fields as the text they show, notes, and drawings.
#include "engine/odf/read_text_impl.h"

#include <algorithm>

#include "engine/model/text.h"
#include "engine/odf/media_types.h"
#include "engine/odf/read_xml.h"

namespace engine::odf {

void TextReader::Text(const char* s, const std::shared_ptr<const CharProps>& props) {
  std::u16string out;
  const std::u16string text = Utf8ToUtf16(s);
  out.reserve(text.size());
  for (char16_t c : text) {
    if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
      if (at_start_ || last_space_) continue;
      out.push_back(u' ');
      last_space_ = true;
    } else {
      // The hyphens Word keeps as characters of their own.
      out.push_back(c == 0x00AD ? kSoftHyphen : c == 0x2011 ? kNonBreakingHyphen : c);
      last_space_ = false;
      at_start_ = false;
    }
  }
  if (!out.empty()) Emit(out, MakeAttrs(props));
}

void TextReader::Char(char16_t c, const std::shared_ptr<const CharProps>& props, int count) {
  std::u16string s(static_cast<std::size_t>(std::clamp(count, 1, 10000)), c);
  Emit(s, MakeAttrs(props));
  at_start_ = false;
  last_space_ = false;
}

void TextReader::Inline(const pugi::xml_node& parent, const std::shared_ptr<const CharProps>& props) {
  if (parent == pugi::xml_node()) return;
  if (++inline_depth_ > 200) {
    --inline_depth_;
    return;
  }
  for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling()) {
    const pugi::xml_node_type type = n.type();
    if (type == pugi::node_pcdata || type == pugi::node_cdata) {
      Text(n.value(), props);
      continue;
    }
    if (type != pugi::node_element) continue;
    if (Is(n, "text:span")) {
      Inline(n, ctx_.styles.Span(scope_, n.attribute("text:style-name").value(), props));
    } else if (Is(n, "text:s")) {
      Char(u' ', props, n.attribute("text:c").as_int(1));
    } else if (Is(n, "text:tab")) {
      Char(kTab, props);
    } else if (Is(n, "text:line-break")) {
      Char(kLineBreak, props);
    } else if (Is(n, "text:a")) {
      auto saved = hyperlink_;
      hyperlink_ = std::make_shared<const std::string>(n.attribute("xlink:href").value());
      Inline(n, n.attribute("text:style-name") ? ctx_.styles.Span(scope_, n.attribute("text:style-name").value(), props)
                                                : props);
      hyperlink_ = saved;
    } else if (IsChangeMark(n)) {
      ChangeMark(n, false);
    } else if (Is(n, "text:note")) {
      NoteCall(n, props);
    } else if (Is(n, "text:ruby")) {
      Inline(n.child("text:ruby-base"), props);
    } else if (Prefixed(n, "draw:") || Prefixed(n, "dr3d:")) {
      Drawing(n, props);
    } else if (Silent(n)) {
    } else if (Is(n, "text:p") || Is(n, "text:h") || Is(n, "text:list") || Is(n, "table:table")) {
      ctx_.sink.Add(part_, std::string("block ") + n.name() + " inside a paragraph read inline");
      Inline(n, props);
    } else {
      // Fields and other inline elements: the text they show.
      Inline(n, props);
    }
  }
  --inline_depth_;
}

void TextReader::NoteCall(const pugi::xml_node& n, const std::shared_ptr<const CharProps>& props) {
  auto note = std::make_shared<NoteRef>();
  note->endnote = std::strcmp(n.attribute("text:note-class").value(), "endnote") == 0;
  note->id = ctx_.next_note++;
  note->custom_mark = static_cast<bool>(n.child("text:note-citation").attribute("text:label"));
  TextReader body(ctx_, part_, scope_, false);
  Story s = body.Note(n.child("text:note-body"), *note);
  (note->endnote ? ctx_.doc.endnotes : ctx_.doc.footnotes)[note->id] = std::move(s);
  const char16_t c = kNoteReference;
  Emit(std::u16string_view(&c, 1), MakeAttrs(props, nullptr, nullptr, note));
  at_start_ = false;
  last_space_ = false;
}

void TextReader::Drawing(const pugi::xml_node& n, const std::shared_ptr<const CharProps>& props) {
  pugi::xml_node frame = n;
  if (Is(n, "draw:a")) frame = n.child("draw:frame");
  auto obj = std::make_shared<ObjectData>();
  auto emu = [](const char* len) -> std::int64_t {
    auto tw = LengthTwips(len ? len : "");
    return tw ? std::int64_t{*tw} * 635 : 0;
  };
  obj->width_emu = emu(frame.attribute("svg:width").value());
  obj->height_emu = emu(frame.attribute("svg:height").value());
  pugi::xml_node image = frame.child("draw:image");
  const std::string href = image.attribute("xlink:href").value();
  if (Is(frame, "draw:frame") && !href.empty() && href.find("://") == std::string::npos && href[0] != '/') {
    std::string file = href.starts_with("./") ? href.substr(2) : href;
    if (auto bytes = ctx_.file(file)) {
      const std::string name = file.substr(file.find_last_of('/') + 1);
      const std::string id = "rIdOdf" + std::to_string(ctx_.next_picture);
      const int pic = ctx_.next_picture++;
      obj->picture = id;
      obj->parts[id] = PartData{"/word/media/odf" + std::to_string(pic) + "_" + name, MediaTypeOf(name), std::move(*bytes)};
      obj->xml = "<w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\"><wp:extent cx=\"" +
                 std::to_string(obj->width_emu) + "\" cy=\"" + std::to_string(obj->height_emu) +
                 "\"/><wp:docPr id=\"" + std::to_string(pic) + "\" name=\"Picture " + std::to_string(pic) +
                 "\"/><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
                 "<pic:pic><pic:nvPicPr><pic:cNvPr id=\"" + std::to_string(pic) + "\" name=\"" + "odf" +
                 std::to_string(pic) + "\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"" + id +
                 "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/>"
                 "<a:ext cx=\"" + std::to_string(obj->width_emu) + "\" cy=\"" + std::to_string(obj->height_emu) +
                 "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>"
                 "</a:graphicData></a:graphic></wp:inline></w:drawing>";
    } else {
      ctx_.sink.Add(part_, "picture " + file + " is not in the package");
    }
  }
  const char16_t c = kObjectChar;
  Emit(std::u16string_view(&c, 1), MakeAttrs(props, nullptr, std::move(obj)));
  at_start_ = false;
  last_space_ = false;
}

}  // namespace engine::odf
