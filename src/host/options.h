/*
 * Splits the revision options into a narrow interface for hosts and a wide handle for callers. A
 * host implements one getter and one setter keyed by the enumerator, while callers get a named
 * pair for each option, so a new option needs an enumerator and a pair but no new virtual.
 */
#pragma once
// The application's options that govern how revisions are shown and printed.

#include <cstdint>

#include "host/handle.h"

namespace host {

// The eight revision-mark options, by name.
enum class RevisionOption {
  InsertedTextMark,
  InsertedTextColor,
  DeletedTextMark,
  DeletedTextColor,
  RevisedPropertiesMark,
  RevisedPropertiesColor,
  RevisedLinesMark,
  RevisedLinesColor,
};

class OptionsImpl {
 public:
  virtual ~OptionsImpl() = default;
  // Unlike the handle's own Get, which takes a call hook name, this one picks a value by
  // enumerator.
  virtual std::int32_t Get(RevisionOption option) = 0;
  virtual void Set(RevisionOption option, std::int32_t value) = 0;
};

class Options : public Handle<OptionsImpl> {
 public:
  using Handle::Handle;
  std::int32_t InsertedTextMark() const;
  // Const like the other setters, since Options declares no fields of its own to change.
  void SetInsertedTextMark(std::int32_t value) const;
  std::int32_t InsertedTextColor() const;
  void SetInsertedTextColor(std::int32_t value) const;
  std::int32_t DeletedTextMark() const;
  void SetDeletedTextMark(std::int32_t value) const;
  std::int32_t DeletedTextColor() const;
  void SetDeletedTextColor(std::int32_t value) const;
  std::int32_t RevisedPropertiesMark() const;
  void SetRevisedPropertiesMark(std::int32_t value) const;
  std::int32_t RevisedPropertiesColor() const;
  void SetRevisedPropertiesColor(std::int32_t value) const;
  std::int32_t RevisedLinesMark() const;
  void SetRevisedLinesMark(std::int32_t value) const;
  std::int32_t RevisedLinesColor() const;
  void SetRevisedLinesColor(std::int32_t value) const;
};

}  // namespace host
