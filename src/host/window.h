/*
 * Each host object comes as a pair: an abstract Impl interface with the operations, and a handle
 * class over it that callers hold. A window leads to a view directly or through its active pane,
 * and the display switches sit on the view. The handles' setters are const, so they can be called
 * on a const handle too.
 */
#pragma once
// The window showing a document, its pane and their views.

#include <cstdint>

#include "host/handle.h"

namespace host {

class ViewImpl {
 public:
  virtual ~ViewImpl() = default;
  virtual bool ShowFieldCodes() = 0;
  virtual void SetShowFieldCodes(bool value) = 0;
  virtual bool ShowParagraphs() = 0;
  virtual void SetShowParagraphs(bool value) = 0;
  virtual bool ShowSpaces() = 0;
  virtual void SetShowSpaces(bool value) = 0;
  virtual std::int32_t Type() = 0;  // a WdViewType
  virtual void SetType(std::int32_t value) = 0;
};

class View : public Handle<ViewImpl> {
 public:
  using Handle::Handle;
  bool ShowFieldCodes() const;
  void SetShowFieldCodes(bool value) const;
  bool ShowParagraphs() const;
  void SetShowParagraphs(bool value) const;
  bool ShowSpaces() const;
  void SetShowSpaces(bool value) const;
  std::int32_t Type() const;
  void SetType(std::int32_t value) const;
};

class PaneImpl {
 public:
  virtual ~PaneImpl() = default;
  // Written host::View because the method's own name hides the class inside this scope.
  virtual host::View View() = 0;
};

class Pane : public Handle<PaneImpl> {
 public:
  using Handle::Handle;
  host::View View() const;
};

class WindowImpl {
 public:
  virtual ~WindowImpl() = default;
  virtual host::View View() = 0;
  virtual Pane ActivePane() = 0;
  virtual std::int32_t WindowState() = 0;
  virtual void SetWindowState(std::int32_t value) = 0;
};

class Window : public Handle<WindowImpl> {
 public:
  using Handle::Handle;
  host::View View() const;
  Pane ActivePane() const;
  std::int32_t WindowState() const;
  void SetWindowState(std::int32_t value) const;
};

}  // namespace host
