#pragma once
// Tracked changes: a revision and the collection of those overlapping a range.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/constants.h"
#include "host/handle.h"

namespace host {

class Range;

// A date and time of day as the document writes it (no zone conversion). `OffsetMinutes` is the
// zone the document names with a numeric offset, in minutes east of UTC ("+02:00" is 120);
// absent for "Z" and for none, which is how Word writes its local time.
struct DateTime {
  int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
  std::optional<int> OffsetMinutes;
  friend bool operator==(const DateTime&, const DateTime&) = default;
};

// The two kinds of revision the run writes notes for and counts: insertions and deletions.
inline bool IsInsertionOrDeletion(std::int32_t type) { return type == wdRevisionInsert || type == wdRevisionDelete; }

// Who made a change and when.
struct Authorship {
  std::string Author;
  std::optional<DateTime> Date;
  friend bool operator==(const Authorship&, const Authorship&) = default;
};

class RevisionImpl {
 public:
  virtual ~RevisionImpl() = default;
  // The insertions that a deletion covers (text one author inserted and another, or the same at
  // another time, deleted), in document order, each once; empty for any other revision. A host
  // that keeps no such history has none.
  virtual std::vector<Authorship> CoveredInsertions() { return {}; }
  // A moved passage: its deletion at the old place or its insertion at the new one. A host
  // that knows no moves has none.
  virtual bool IsMove() { return false; }
  virtual std::int32_t Type() = 0;  // wdRevisionInsert, wdRevisionDelete, wdRevisionProperty, ...
  virtual std::string Author() = 0;
  virtual std::optional<DateTime> Date() = 0;  // empty when the revision carries no date
  virtual Range GetRange() = 0;
};

class Revision : public Handle<RevisionImpl> {
 public:
  using Handle::Handle;
  std::int32_t Type() const;
  std::string Author() const;
  std::optional<DateTime> Date() const;
  std::vector<Authorship> CoveredInsertions() const;
  bool IsMove() const;
  host::Range Range() const;
};

class RevisionsImpl {
 public:
  virtual ~RevisionsImpl() = default;
  virtual std::int32_t Count() = 0;
  virtual Revision Item(std::int32_t index) = 0;  // 1-based
  // Every member, as Item(1) ... Item(Count()) give them; a host may take them in one pass.
  virtual std::vector<Revision> All();
};

// A live collection: each Count() and Item() reads the document as it is at that moment.
// Enumeration (range-for) takes the members once, when it begins.
class Revisions : public Handle<RevisionsImpl> {
 public:
  using Handle::Handle;
  std::int32_t Count() const;
  Revision Item(std::int32_t index) const;
  Revision operator()(std::int32_t index) const { return Item(index); }
  std::vector<Revision> Enumerate() const;
};

}  // namespace host
