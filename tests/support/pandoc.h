#pragma once
// pandoc's reading of a document's tracked changes, through pandoc_revisions.lua: the peer the
// reader and the writer are compared with.

#include <string>
#include <vector>

namespace test_support {

struct PandocSpan {
  std::string kind;    // "insertion" or "deletion"
  std::string author;
  std::string text;    // whitespace removed
};

struct PandocReading {
  std::vector<PandocSpan> spans;  // in document order: the main text, then the notes
  std::string text;               // the whole text, whitespace removed
  bool read = false;              // pandoc gave its reading (the filter's last line)
};

// Runs `pandoc ARGS -t plain` with the filter; ARGS are shell words (quote file names with
// Quote), for example "-f docx --track-changes=all 'a.docx'".
PandocReading ReadWithPandoc(const std::string& args);

}  // namespace test_support
