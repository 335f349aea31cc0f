#pragma once
// Comments: what a reviewer wrote beside the text. A comment's body is a story of its own; the
// characters it is anchored to carry its id (Attributes::comments), so the anchor follows the
// text through every copy and edit.

#include <map>
#include <optional>
#include <string>

#include "engine/model/attributes.h"
#include "engine/model/story.h"

namespace engine::model {

struct Comment {
  int id = 0;  // w:id, the key the anchored characters name
  std::string author, initials;
  std::optional<DateTime> date;  // absent when the file gives none
  std::string date_text;         // as written, or ""
  Story body;                    // its paragraphs, each ending in its paragraph mark
  std::optional<int> parent;     // the comment this one replies to
  bool done = false;             // marked resolved
  friend bool operator==(const Comment& a, const Comment& b) {
    return a.id == b.id && a.author == b.author && a.initials == b.initials && a.date == b.date &&
           a.date_text == b.date_text && a.body.RootIdentity() == b.body.RootIdentity() && a.parent == b.parent &&
           a.done == b.done;
  }
};

using Comments = std::map<int, Comment>;  // by id

}  // namespace engine::model
