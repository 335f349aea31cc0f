#pragma once
// Parts inflated and parsed ahead of their reading: with threads to spare, the definitions,
// notes and comments parts are parsed on a thread of their own beside the main part, and handed
// out as the reading reaches them. What is handed out never depends on the threads.

#include <memory>
#include <string>
#include <vector>

#include "engine/ooxml/docx_reader.h"
#include "engine/ooxml/package.h"
#include "engine/ooxml/read_xml.h"

namespace engine::ooxml {

class PartsAhead {
 public:
  // Starts on `names` (parts of `pkg`, in the order they will be taken).
  PartsAhead(Package& pkg, std::vector<std::string> names, const ReadLimits& limits);
  ~PartsAhead();  // waits for the part being parsed, parses no more
  PartsAhead(const PartsAhead&) = delete;
  PartsAhead& operator=(const PartsAhead&) = delete;

  // The part parsed (read and parsed here when it was not among `names`); throws the
  // InputError its reading or parsing threw.
  std::unique_ptr<XmlPart> Take(const std::string& name);

 private:
  struct Shared;
  std::shared_ptr<Shared> s_;
};

}  // namespace engine::ooxml
