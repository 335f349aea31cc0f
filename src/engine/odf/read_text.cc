// A story read from its container to its final mark: the characters gathered into runs of equal
// attributes, the marks held back until what follows them is known.
#include "engine/odf/read_text.h"

#include <tuple>

#include "engine/odf/read_text_impl.h"

namespace engine::odf {

// master_ has to be set before Blocks runs: it starts as the default page style and gives way to
// the one the first paragraph's style names. The final mark takes the section of master_ as it
// stands once the blocks are read.
Story TextReader::Body(const pugi::xml_node& container) {
  master_ = ctx_.styles.DefaultMasterPage();
  if (pugi::xml_node first = FirstParagraph(container)) {
    const ParaStyleUse& use = ctx_.styles.Paragraph(scope_, first.attribute("text:style-name").value());
    if (!use.master_page.empty()) master_ = use.master_page;
  }
  Blocks(container);
  return Finish(ctx_.styles.Section(master_));
}

// The reference is stored before the blocks are read, since the note's first paragraph has to
// begin with it.
Story TextReader::Note(const pugi::xml_node& body, const NoteRef& self) {
  note_self_ = std::make_shared<const NoteRef>(self);
  Blocks(body);
  return Finish(nullptr);
}

Story TextReader::Plain(const pugi::xml_node& container) {
  Blocks(container);
  return Finish(nullptr);
}

// Searches depth first in document order. A table met before any paragraph ends the search of that
// container with an empty node, so paragraphs in cells are not considered.
pugi::xml_node TextReader::FirstParagraph(const pugi::xml_node& container) {
  for (pugi::xml_node n = container.first_child(); n; n = n.next_sibling()) {
    if (Is(n, "text:p") || Is(n, "text:h")) return n;
    if (Is(n, "table:table")) return {};
    if (Is(n, "text:section") || Is(n, "text:list") || Is(n, "text:list-item"))
      if (pugi::xml_node p = FirstParagraph(n)) return p;
  }
  return {};
}

// A story has to end with a paragraph mark outside any table. When it is empty or ends with a
// table's row mark, that mark is released first and an empty paragraph is added after it. The
// story is moved out at the end, so a reader serves for one story.
Story TextReader::Finish(std::shared_ptr<const SectionProps> section) {
  if (!held_ || held_->mark.kind != MarkKind::Paragraph || held_->mark.table_depth != 0) {
    ReleaseHeld();
    Held h;
    h.props = empty_char_;
    h.mark.para = empty_para_;
    held_ = h;
  }
  if (section) {
    // The properties are shared and constant, and empty_para_ may stand behind many marks, so the
    // section goes onto a copy made for this mark alone.
    auto para = std::make_shared<ParaProps>(*held_->mark.para);
    para->section = std::move(section);
    held_->mark.para = std::move(para);
  }
  ReleaseHeld();
  Flush();
  return std::move(story_);
}

// A run of 10 characters counts as 26. pending_attrs_ stays as it is, so text with the same
// attributes can go on gathering after a flush made only for length.
void TextReader::Flush() {
  if (pending_.empty()) return;
  // Each run costs the model its formatting besides its characters: counted as 16 of them.
  ctx_.model.Count(pending_.size() + 16);
  story_.Append(pending_, pending_attrs_);
  pending_.clear();
}

// The held mark precedes this text and must go into the story first. Attributes are compared by
// address, not by content, which is why MakeAttrs hands out the same object for the same
// formatting. emitted_ counts the text passing here but no marks; EmitMark relies on that count.
void TextReader::Emit(std::u16string_view text, const AttrPtr& attrs) {
  if (text.empty()) return;
  ReleaseHeld();
  if (attrs != pending_attrs_) {
    Flush();
    pending_attrs_ = attrs;
  }
  pending_.append(text);
  emitted_ += static_cast<long>(text.size());
  if (pending_.size() >= 4096) Flush();
}

AttrPtr TextReader::MakeAttrs(std::shared_ptr<const CharProps> props, std::shared_ptr<const MarkProps> mark,
                              std::shared_ptr<const ObjectData> object, std::shared_ptr<const NoteRef> note) {
  if (!props) props = empty_char_;
  auto ins = Ins(), del = del_;
  // A format change is recorded only where no insertion or deletion is in force; EmitMark keeps
  // the same order of precedence.
  auto change = del || ins ? nullptr : Change();
  // Raw addresses can serve as the key because each cached Attributes owns the objects its key
  // points to, so an address cannot be reused while its entry exists. The key is taken before the
  // pointers are moved away below.
  auto key = std::make_tuple(props.get(), ins.get(), del.get(), change.get(), hyperlink_.get());
  const bool plain = !mark && !object && !note;
  if (plain) {
    auto it = cache_.find(key);
    if (it != cache_.end()) return it->second;
  }
  AttrPtr out = std::make_shared<const Attributes>(Attributes{.props = std::move(props),
                                                               .insertion = std::move(ins),
                                                               .deletion = std::move(del),
                                                               .change = std::move(change),
                                                               .mark = std::move(mark),
                                                               .object = std::move(object),
                                                               .note = std::move(note),
                                                               .hyperlink = hyperlink_});
  if (plain) {
    // Dropping the whole cache costs only objects made again, and at worst a run split where the
    // address changes; attributes already in use stay alive through their own pointers.
    if (cache_.size() > 4096) cache_.clear();
    cache_.emplace(key, out);
  }
  return out;
}

// Text still pending was read before the mark, so it is flushed ahead of it. The mark then becomes
// a run of its own, and the cleared pending_attrs_ makes the next text start another.
void TextReader::ReleaseHeld() {
  if (!held_) return;
  Held h = std::move(*held_);
  held_.reset();
  Flush();
  pending_attrs_ = std::make_shared<const Attributes>(Attributes{.props = h.props ? h.props : empty_char_,
                                                                 .insertion = h.ins,
                                                                 .deletion = h.del,
                                                                 .change = h.change,
                                                                 .mark = std::make_shared<const MarkProps>(std::move(h.mark))});
  pending_.push_back(h.c);
  Flush();
  pending_attrs_ = nullptr;
}

// At most one mark is held: a new one pushes the previous one into the story. Text pending at this
// point stays pending and goes out before the mark when that is released.
void TextReader::EmitMark(MarkKind kind, std::shared_ptr<const ParaProps> para,
                          std::shared_ptr<const CharProps> props, std::shared_ptr<const CellProps> cell,
                          std::shared_ptr<const RowProps> row) {
  ReleaseHeld();
  Held h;
  h.c = kind == MarkKind::Paragraph ? kParagraphMark : kCellOrRowMark;
  h.mark.kind = kind;
  h.mark.table_depth = depth_;
  h.mark.para = para ? std::move(para) : empty_para_;
  h.mark.cell = std::move(cell);
  h.mark.row = std::move(row);
  h.props = props ? std::move(props) : empty_char_;
  // The revisions are taken now, not on release, because regions may open or close before the next
  // content arrives.
  h.ins = Ins();
  h.del = del_;
  h.change = h.ins || h.del ? nullptr : Change();
  // A change kept for the paragraph mark applies only if no text was emitted since its position
  // was noted. It is dropped after any mark, used or not, so it cannot reach a later paragraph.
  if (!h.change && !h.ins && !h.del && mark_change_ && mark_change_at_ == emitted_) h.change = mark_change_;
  mark_change_ = nullptr;
  held_ = std::move(h);
  ++marks_;
}

// stacked_ins_ takes precedence over the open regions; among those, the one opened last counts.
std::shared_ptr<const RevisionMark> TextReader::Ins() const {
  if (stacked_ins_) return stacked_ins_;
  return open_ins_.empty() ? nullptr : open_ins_.back().second;
}

std::shared_ptr<const PropertyChange> TextReader::Change() const {
  return open_changes_.empty() ? nullptr : open_changes_.back().second;
}

void TextReader::Unknown(const pugi::xml_node& n) { ctx_.sink.Add(part_, std::string("unknown element ") + n.name() + " passed over"); }
                         
                         Story ReadBody(const pugi::xml_node& office_text, const std::string& part, TextContext& ctx) {
  TextReader reader(ctx, part, Scope::Content, true);
  return reader.Body(office_text);
}

// Automatic styles of styles.xml and content.xml may share names, so the scope given here goes
// with every style lookup the reader makes.
Story ReadHeaderFooter(const pugi::xml_node& node, const std::string& part, TextContext& ctx) {
  TextReader reader(ctx, part, Scope::Styles, false);
  return reader.Plain(node);
}

}  // namespace engine::odf
