// Tracked changes: the changed regions, the marks that open and close insertions and format
// changes, and deleted content put back where its change mark stands.
#include "engine/odf/read_text_impl.h"

#include <algorithm>
#include <tuple>

#include "engine/ooxml/read_props.h"

namespace engine::odf {

namespace {

template <typename T>
void Toggle(std::vector<std::pair<std::string, T>>& open, const std::string& id, const T& value, bool start) {
  auto it = std::find_if(open.begin(), open.end(), [&](const auto& e) { return e.first == id; });
  if (start) {
    if (it == open.end()) open.emplace_back(id, value);
  } else if (it != open.end()) {
    open.erase(it);
  }
}

}  // namespace

void TextReader::ChangeMark(const pugi::xml_node& n, bool block) {
  const std::string id = n.attribute("text:change-id").value();
  auto it = ctx_.changes.find(id);
  if (it == ctx_.changes.end()) {
    ctx_.sink.Add(part_, std::string(n.name()) + " names no tracked change");
    return;
  }
  const ChangeRegion& region = it->second;
  if (Is(n, "text:change")) {
    if (!region.deletion) return;
    if (del_) return;  // a deletion inside deleted content: its text is there already
    Deleted(region, block);
    return;
  }
  if (region.deletion) return;  // a deletion is marked by text:change only
  const bool start = Is(n, "text:change-start");
  if (region.change) {
    // A format change over nothing just before a paragraph's end is a change of the paragraph
    // (LibreOffice writes paragraph attribute changes so), as is one marked as the paragraph's.
    if (region.paragraph) {
      if (!start) {
        mark_change_ = region.change;
        mark_change_at_ = emitted_;
      }
      return;
    }
    if (start) {
      change_started_at_[id] = emitted_;
    } else if (auto at = change_started_at_.find(id); at != change_started_at_.end() && at->second == emitted_) {
      mark_change_ = region.change;
      mark_change_at_ = emitted_;
    }
    Toggle(open_changes_, id, region.change, start);
  } else {
    Toggle(open_ins_, id, region.mark, start);
  }
}

void TextReader::Deleted(const ChangeRegion& region, bool block) {
  const auto saved = std::make_tuple(del_, stacked_ins_, hyperlink_, at_start_, last_space_);
  del_ = region.mark;
  stacked_ins_ = region.deleted_insertion;
  hyperlink_ = nullptr;
  bool first = true;
  for (pugi::xml_node n = region.deletion.first_child(); n; n = n.next_sibling()) {
    if (n.type() != pugi::node_element || Is(n, "office:change-info")) continue;
    if (block) {
      Block(n);
    } else if (Is(n, "text:p") || Is(n, "text:h")) {
      DeletedParagraph(n, first);
    } else if (Is(n, "text:list")) {
      DeletedParagraphs(n, first);
    } else if (Is(n, "table:table")) {
      ctx_.sink.Add(part_, "deleted table inside a paragraph read as its paragraphs");
      DeletedParagraphs(n, first);
    } else if (!Silent(n)) {
      Unknown(n);
    }
  }
  deleted_para_ = nullptr;
  deleted_text_ = nullptr;
  // The deleted text is not part of the paragraph around it: its spaces do not run into the
  // paragraph's own.
  std::tie(del_, stacked_ins_, hyperlink_, at_start_, last_space_) = saved;
}

void TextReader::DeletedParagraph(const pugi::xml_node& p, bool& first) {
  const ParaStyleUse& use = ctx_.styles.Paragraph(scope_, p.attribute("text:style-name").value());
  // The deleted paragraph mark ends the paragraph the previous deleted paragraph belongs to.
  if (!first) EmitMark(MarkKind::Paragraph, deleted_para_ ? deleted_para_ : use.para, deleted_text_ ? deleted_text_ : use.text);
  first = false;
  deleted_para_ = ParaOf(p, use, nullptr);
  deleted_text_ = use.text;
  at_start_ = true;
  Inline(p, use.text);
}

void TextReader::DeletedParagraphs(const pugi::xml_node& n, bool& first) {
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
    if (Is(c, "text:p") || Is(c, "text:h")) {
      DeletedParagraph(c, first);
    } else if (c.type() == pugi::node_element) {
      DeletedParagraphs(c, first);
    }
  }
}

void ReadTrackedChanges(const pugi::xml_node& tracked, const std::string& part, TextContext& ctx) {
  std::map<std::tuple<int, std::string, std::string>, std::shared_ptr<const RevisionMark>> marks;
  for (pugi::xml_node r = tracked.child("text:changed-region"); r; r = r.next_sibling("text:changed-region")) {
    std::string id = r.attribute("text:id").value();
    if (id.empty()) id = r.attribute("xml:id").value();
    pugi::xml_node kind_node, inserted;
    RevisionKind kind = RevisionKind::Insertion;
    for (pugi::xml_node k = r.first_child(); k; k = k.next_sibling()) {
      if (Is(k, "text:insertion") && kind_node) inserted = k;
      if (kind_node) continue;
      if (Is(k, "text:insertion")) kind = RevisionKind::Insertion;
      else if (Is(k, "text:deletion")) kind = RevisionKind::Deletion;
      else if (Is(k, "text:format-change") || Is(k, "text:UnknownChange")) kind = RevisionKind::Property;
      else continue;
      kind_node = k;
    }
    if (!kind_node) {
      ctx.sink.Add(part, "tracked change of an unknown kind passed over");
      continue;
    }
    auto mark_of = [&](const pugi::xml_node& node, RevisionKind k) {
      pugi::xml_node info = node.child("office:change-info");
      const std::string author = info.child("dc:creator").child_value();
      const std::string date = info.child("dc:date").child_value();
      auto& mark = marks[std::make_tuple(static_cast<int>(k), author, date)];
      if (!mark) {
        RevisionMark m;
        m.kind = k;
        m.author = author;
        m.date = ooxml::ParseDate(date.c_str());
        // LibreOffice writes the start of 1970 for a change that has no date.
        if (m.date && m.date->year == 1970 && m.date->month == 1 && m.date->day == 1 && m.date->hour == 0 &&
            m.date->minute == 0 && m.date->second == 0)
          m.date.reset();
        ooxml::SetDateText(m, date.c_str());
        mark = std::make_shared<const RevisionMark>(std::move(m));
      }
      return mark;
    };
    ChangeRegion region;
    region.mark = mark_of(kind_node, kind);
    const auto& mark = region.mark;
    if (kind == RevisionKind::Deletion && inserted) region.deleted_insertion = mark_of(inserted, RevisionKind::Insertion);
    if (kind == RevisionKind::Property) {
      region.paragraph = std::strcmp(r.attribute("mirabend:paragraph").value(), "true") == 0;
      auto pc = std::make_shared<PropertyChange>();
      pc->mark = *mark;
      pc->old_char = std::make_shared<const CharProps>();  // the file does not say what the text was before
      region.change = pc;
    } else if (kind == RevisionKind::Deletion) {
      region.deletion = kind_node;
    }
    ctx.changes[id] = std::move(region);
  }
}

}  // namespace engine::odf
