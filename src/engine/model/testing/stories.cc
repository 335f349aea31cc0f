/*
 * Adds notes, headers, footers and shapes to a document that already has its main story. Each
 * added text goes through ParseFixtureStory, so it gets no final mark and defines no styles. Notes
 * and shapes are single characters inserted into the main story, which shifts later positions;
 * headers and footers are linked through EditSection.
 */
#include "engine/model/testing/stories.h"

#include "engine/model/testing/fixture.h"

namespace engine::model {

void AddNote(Document& doc, Pos at, int id, bool endnote, std::string_view notation) {
  auto attrs = std::make_shared<Attributes>(*doc.main.AttrsAt(at));
  auto ref = std::make_shared<NoteRef>();
  ref->endnote = endnote;
  ref->id = id;
  attrs->note = ref;
  // The attributes are copied from the character at `at`, so its insertion, deletion and mark are
  // cleared: the reference is neither tracked nor a mark.
  attrs->insertion = nullptr;
  attrs->deletion = nullptr;
  attrs->mark = nullptr;
  doc.main.Insert(at, Story(std::u16string(1, kNoteReference), attrs));
  (endnote ? doc.endnotes : doc.footnotes)[id] = ParseFixtureStory(notation);
}

void EditSection(Document& doc, Pos mark, const std::function<void(SectionProps&)>& edit) {
  // Each level is copied before the edit, because other characters may share the old objects. The
  // character at `mark` must carry mark properties.
  doc.main.MapAttrs(mark, mark + 1, [&](const AttrPtr& old) {
    auto para = std::make_shared<ParaProps>(old->mark->para ? *old->mark->para : ParaProps{});
    auto sect = std::make_shared<SectionProps>(para->section ? *para->section : SectionProps{});
    edit(*sect);
    para->section = sect;
    auto props = std::make_shared<MarkProps>(*old->mark);
    props->para = para;
    auto a = std::make_shared<Attributes>(*old);
    a->mark = props;
    return AttrPtr(a);
  });
}

void AddHeaderFooter(Document& doc, const std::string& part, const std::string& kind, std::string_view notation,
                     bool footer) {
  doc.headers_footers[part] = ParseFixtureStory(notation);
  PartData data;
  data.content_type = std::string("application/vnd.openxmlformats-officedocument.wordprocessingml.") +
                      (footer ? "footer+xml" : "header+xml");
  doc.MutableDefs().kept_parts[part] = data;
  // The story must already end in a mark, as ParseFixture ensures.
  EditSection(doc, doc.main.Length() - 1, [&](SectionProps& s) { (footer ? s.footers : s.headers).push_back({kind, part}); });
}

void AddTextBoxes(Document& doc, Pos at, const std::vector<std::string_view>& notations, std::string xml) {
  auto attrs = std::make_shared<Attributes>(*doc.main.AttrsAt(at));
  auto object = std::make_shared<ObjectData>();
  object->width_emu = object->height_emu = 914400;
  object->xml = std::move(xml);
  for (std::string_view notation : notations)
    object->text_boxes.stories.push_back(std::make_shared<const Story>(ParseFixtureStory(notation)));
  attrs->object = object;
  attrs->insertion = nullptr;
  attrs->deletion = nullptr;
  attrs->mark = nullptr;
  doc.main.Insert(at, Story(std::u16string(1, kObjectChar), attrs));
}

}  // namespace engine::model
