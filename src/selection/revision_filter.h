#pragma once
// Which revisions a run or a listing keeps: by author, by date, by kind. An empty filter keeps
// every revision.

#include <optional>
#include <string>
#include <vector>

#include "host/host.h"

namespace selection {

struct RevisionFilter {
  std::vector<std::string> authors;  // any of them, exactly
  // ISO 8601 dates or date-times, compared as far as they are written ("2024-03-01" keeps the
  // whole of that day); a revision without a date fails both.
  std::string since, until;
  // "insertion", "deletion", "format", "move" (move-from and move-to), "comment"
  std::vector<std::string> kinds;

  bool Empty() const { return authors.empty() && since.empty() && until.empty() && kinds.empty(); }
  // `kind` is one of the kinds above or "move-from" / "move-to"; `date` ISO 8601 or "".
  bool Keeps(const std::string& kind, const std::string& author, const std::string& date) const;
  // A host revision: its type (a move as the host reports it), author and date.
  bool Keeps(const host::Revision& rev) const;
};

// "YYYY-MM-DDThh:mm:ss", or "" for no date.
std::string IsoDate(const std::optional<host::DateTime>& date);

}  // namespace selection
