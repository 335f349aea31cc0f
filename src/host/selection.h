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

class SelectionImpl {
 public:
  virtual ~SelectionImpl() = default;
  virtual std::int32_t Start() = 0;
  virtual void SetStart(std::int32_t value) = 0;
  virtual std::int32_t End() = 0;
  virtual void SetEnd(std::int32_t value) = 0;
  virtual std::string Text() = 0;
  virtual host::Range Range() = 0;
  virtual std::int32_t Information(std::int32_t type) = 0;
  virtual void Collapse(std::int32_t direction) = 0;
  virtual void WholeStory() = 0;
  virtual std::int32_t HomeKey(const HomeKeyArgs& args) = 0;
  virtual std::int32_t StartOf(const UnitExtend& args) = 0;
  virtual std::int32_t EndOf(const UnitExtend& args) = 0;
  virtual std::int32_t MoveLeft(const MoveArgs& args) = 0;
  virtual std::int32_t MoveRight(const MoveArgs& args) = 0;
  virtual host::Range GoTo(const GoToArgs& args) = 0;
  virtual Revision NextRevision(bool wrap) = 0;  // Nothing when there is none further on
  virtual void InsertBefore(const std::string& text) = 0;
  virtual void InsertAfter(const std::string& text) = 0;
  virtual host::Font Font() = 0;
};

class Selection : public Handle<SelectionImpl> {
 public:
  using Handle::Handle;
  std::int32_t Start() const;
  void SetStart(std::int32_t value) const;
  std::int32_t End() const;
  void SetEnd(std::int32_t value) const;
  std::string Text() const;
  host::Range Range() const;
  std::int32_t Information(std::int32_t type) const;
  void Collapse(std::int32_t direction = wdCollapseStart) const;
  void WholeStory() const;
  std::int32_t HomeKey(const HomeKeyArgs& args = {}) const;
  std::int32_t StartOf(const UnitExtend& args = {}) const;
  std::int32_t EndOf(const UnitExtend& args = {}) const;
  std::int32_t MoveLeft(const MoveArgs& args = {}) const;
  std::int32_t MoveRight(const MoveArgs& args = {}) const;
  host::Range GoTo(const GoToArgs& args) const;
  Revision NextRevision(bool Wrap = false) const;
  void InsertBefore(const std::string& text) const;
  void InsertAfter(const std::string& text) const;
  host::Font Font() const;
};

}  // namespace host
