#pragma once
// The selection of the active document: an insertion point or a selected stretch of its main
// text, moved with Word's unit movements.

#include <cstdint>
#include <string>

#include "host/constants.h"
#include "host/formatting.h"
#include "host/handle.h"
#include "host/range.h"
#include "host/revision.h"

namespace host {

// Named arguments of StartOf and EndOf, with Word's defaults.
struct UnitExtend {
  std::int32_t Unit = wdWord;
  std::int32_t Extend = wdMove;
};

// Named arguments of HomeKey, with Word's defaults.
struct HomeKeyArgs {
  std::int32_t Unit = wdLine;
  std::int32_t Extend = wdMove;
};

// Named arguments of MoveLeft and MoveRight, with Word's defaults.
struct MoveArgs {
  std::int32_t Unit = wdCharacter;
  std::int32_t Count = 1;
  std::int32_t Extend = wdMove;
};

// Named arguments of GoTo.
struct GoToArgs {
  std::int32_t What = wdGoToPage;
  std::int32_t Which = wdGoToAbsolute;
  std::int32_t Count = 1;
  std::string Name;
};

class SelectionImpl : public SpanImpl {
 public:
  virtual host::Range Range() = 0;
  virtual void Collapse(std::int32_t direction) = 0;
  virtual void WholeStory() = 0;
  virtual std::int32_t HomeKey(const HomeKeyArgs& args) = 0;
  virtual std::int32_t StartOf(const UnitExtend& args) = 0;
  virtual std::int32_t EndOf(const UnitExtend& args) = 0;
  virtual std::int32_t MoveLeft(const MoveArgs& args) = 0;
  virtual std::int32_t MoveRight(const MoveArgs& args) = 0;
  virtual host::Range GoTo(const GoToArgs& args) = 0;
  virtual Revision NextRevision(bool wrap) = 0;  // Nothing when there is none further on
};

inline constexpr SpanMembers kSelectionMembers{
    "Selection.Start",       "Selection.Start=",       "Selection.End",
    "Selection.End=",        "Selection.Text",         "Selection.Information",
    "Selection.InsertAfter", "Selection.InsertBefore", "Selection.Font"};

class Selection : public SpanHandle<SelectionImpl, kSelectionMembers> {
 public:
  using SpanHandle::SpanHandle;
  host::Range Range() const;
  void Collapse(std::int32_t direction = wdCollapseStart) const;
  void WholeStory() const;
  std::int32_t HomeKey(const HomeKeyArgs& args = {}) const;
  std::int32_t StartOf(const UnitExtend& args = {}) const;
  std::int32_t EndOf(const UnitExtend& args = {}) const;
  std::int32_t MoveLeft(const MoveArgs& args = {}) const;
  std::int32_t MoveRight(const MoveArgs& args = {}) const;
  host::Range GoTo(const GoToArgs& args) const;
  Revision NextRevision(bool Wrap = false) const;
};

}  // namespace host
