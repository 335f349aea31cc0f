#pragma once
// Comments: what reviewers wrote beside the text, as a range reports those anchored in it.

#include <cstdint>
#include <optional>
#include <string>

#include "host/revision.h"

namespace host {

struct CommentInfo {
  std::int32_t Id = 0;  // the same comment has the same id in every copy of its text
  std::string Author, Initial;
  std::optional<DateTime> Date;  // empty when the comment carries no date
  std::string Text;              // its paragraphs joined by spaces
  bool Reply = false;            // it answers another comment
};

}  // namespace host
