#pragma once
// The comments part (w:comments) and its extension (w15:commentsEx: replies, resolved marks)
// into the model's comments.

#include <pugixml.hpp>

#include "engine/model/comments.h"
#include "engine/ooxml/read_document.h"

namespace engine::ooxml {

// Every w:comment of `comments` with an id, its body read by `reader` (made for the comments
// part). `extended` (w15:commentsEx, or an empty node) names the comment each reply answers
// and the resolved ones, keyed by the w14:paraId of a comment's last paragraph. A comment
// without an id is left out and reported.
model::Comments ReadComments(const pugi::xml_node& comments, const pugi::xml_node& extended, StoryReader& reader,
                             DiagnosticSink& sink, const std::string& part);

}  // namespace engine::ooxml
