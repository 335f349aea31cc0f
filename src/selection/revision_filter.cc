/*
 * Decides whether a revision passes the author, kind and date tests, all of which must hold; an
 * empty list or bound is no test. Host revisions are first reduced to strings, so both overloads
 * apply the same rules.
 */
#include "selection/revision_filter.h"

#include <algorithm>
#include <cstdio>

namespace selection {

bool RevisionFilter::Keeps(const std::string& kind, const std::string& author, const std::string& date) const {
  if (!authors.empty() && std::find(authors.begin(), authors.end(), author) == authors.end()) return false;
  if (!kinds.empty()) {
    const std::string k = kind == "move-from" || kind == "move-to" ? "move" : kind;
    if (std::find(kinds.begin(), kinds.end(), k) == kinds.end()) return false;
  }
  if (!since.empty() && (date.empty() || date.compare(0, since.size(), since) < 0)) return false;
  // Only the written length is compared: until "2024-03-01" keeps "2024-03-01T17:00:00", as the
  // first ten characters are equal.
  if (!until.empty() && (date.empty() || date.compare(0, until.size(), until) > 0)) return false;
  return true;
}

bool RevisionFilter::Keeps(const host::Revision& rev) const {
  if (Empty()) return true;
  const std::int32_t type = rev.Type();
  std::string kind = type == host::wdRevisionInsert   ? "insertion"
                     : type == host::wdRevisionDelete ? "deletion"
                                                       : "format";
  // The host is asked about moves only when a kind filter could use the answer.
  if (kind != "format" && !kinds.empty() && rev.IsMove()) kind = type == host::wdRevisionInsert ? "move-to" : "move-from";
  return Keeps(kind, rev.Author(), IsoDate(rev.Date()));
}

std::string IsoDate(const std::optional<host::DateTime>& date) {
  if (!date) return "";
  char buf[32];
  // Zero padding makes text order agree with date order, which the comparisons in Keeps rely on.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", date->Year, date->Month, date->Day, date->Hour,
                date->Minute, date->Second);
  return buf;
}

}  // namespace selection
