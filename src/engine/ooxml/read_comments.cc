/*
 * Builds the model's comments in two passes. The first reads each comment's fields, has the story
 * reader read its body, and notes the paragraph id that closes it. The second uses those ids to
 * set the resolved flags and the parents of replies; it needs the first to be complete, as a reply
 * may name a comment from anywhere in the list.
 */
#include "engine/ooxml/read_comments.h"

#include <map>
#include <string>

#include "engine/ooxml/read_props.h"

namespace engine::ooxml {

using namespace model;

Comments ReadComments(const pugi::xml_node& comments, const pugi::xml_node& extended, StoryReader& reader,
                      DiagnosticSink& sink, const std::string& part) {
  Comments out;
  std::map<std::string, int> by_para;  // w14:paraId of a comment's last paragraph -> its id
  for (pugi::xml_node c = comments.child("w:comment"); c; c = c.next_sibling("w:comment")) {
    std::optional<int> id = Int(c.attribute("w:id").value());
    if (!id) {
      sink.Add(part, "comment without w:id left out");
      continue;
    }
    Comment m;
    m.id = *id;
    m.author = c.attribute("w:author").value();
    m.initials = c.attribute("w:initials").value();
    m.date = ParseDate(c.attribute("w:date").value());
    if (m.date) m.date_text = c.attribute("w:date").value();
    m.body = reader.ReadHeaderFooter(c);
    pugi::xml_node last;
    for (pugi::xml_node p = c.child("w:p"); p; p = p.next_sibling("w:p")) last = p;
    if (pugi::xml_attribute para = last.attribute("w14:paraId")) by_para[para.value()] = m.id;
    // With a repeated id the first comment stays and the later one is dropped.
    out.emplace(m.id, std::move(m));
  }
  for (pugi::xml_node e = extended.first_child(); e; e = e.next_sibling()) {
    if (std::string_view(e.name()) != "w15:commentEx") continue;
    auto self = by_para.find(e.attribute("w15:paraId").value());
    if (self == by_para.end()) continue;
    // Cannot fail: an id in by_para also has its entry in the result.
    Comment& c = out.at(self->second);
    c.done = std::string_view(e.attribute("w15:done").value()) == "1";
    if (pugi::xml_attribute parent = e.attribute("w15:paraIdParent")) {
      auto p = by_para.find(parent.value());
      // An unknown parent, or a comment naming itself, leaves the comment without a parent.
      if (p != by_para.end() && p->second != c.id) c.parent = p->second;
    }
  }
  return out;
}

}  // namespace engine::ooxml
