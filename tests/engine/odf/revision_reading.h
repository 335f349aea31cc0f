#pragma once
// A document's revisions and texts as a reviewer compares them between two readings.

#include <string>
#include <vector>

#include "engine/model/document.h"
#include "engine/model/text.h"

namespace odf_test {

struct Revision {
  std::string kind, author, date, text;  // date as "YYYY-MM-DDTHH:MM:SS", "" when none
  bool operator==(const Revision&) const = default;
};

inline std::string KindName(engine::model::RevisionKind k) {
  switch (k) {
    case engine::model::RevisionKind::Insertion: return "insertion";
    case engine::model::RevisionKind::Deletion: return "deletion";
    case engine::model::RevisionKind::Property: return "format";
  }
  return "?";
}

inline std::string DateText(const engine::model::RevisionMark& m) {
  if (!m.date) return {};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", m.date->year, m.date->month, m.date->day, m.date->hour,
                m.date->minute, m.date->second);
  return buf;
}

// The listed revisions of the main story in order: maximal runs of one kind, author and date.
inline std::vector<Revision> Revisions(const engine::model::Story& s) {
  std::vector<Revision> out;
  const engine::model::RevisionMark* last = nullptr;
  std::u16string text;
  auto flush = [&] {
    if (last) out.push_back({KindName(last->kind), last->author, DateText(*last), engine::model::Utf16ToUtf8(text)});
    text.clear();
  };
  s.ForEachRun(0, s.Length(), [&](engine::model::Pos, std::u16string_view chars, const engine::model::Attributes& a) {
    const engine::model::RevisionMark* m = a.Listed();
    if (!m || !last || !m->SameRevision(*last)) {
      flush();
      last = m;
    }
    if (m) text.append(chars);
  });
  flush();
  return out;
}

// The text with every change accepted (deleted characters gone) or rejected (inserted ones gone).
inline std::string Accepted(const engine::model::Story& s, bool accept) {
  std::u16string out;
  s.ForEachRun(0, s.Length(), [&](engine::model::Pos, std::u16string_view chars, const engine::model::Attributes& a) {
    if (accept ? static_cast<bool>(a.deletion) : static_cast<bool>(a.insertion)) return;
    out.append(chars);
  });
  return engine::model::Utf16ToUtf8(out);
}

}  // namespace odf_test
