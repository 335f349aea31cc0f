#pragma once
// The word processor's application object, and how a running instance is reached.

#include <string>
#include <string_view>

#include "host/autotext.h"
#include "host/document.h"
#include "host/handle.h"
#include "host/options.h"
#include "host/selection.h"
#include "host/window.h"

namespace host {

class ApplicationImpl {
 public:
  virtual ~ApplicationImpl() = default;
  virtual Document ActiveDocument() = 0;
  virtual Window ActiveWindow() = 0;
  virtual host::Selection Selection() = 0;
  virtual host::Documents Documents() = 0;
  virtual host::Options Options() = 0;
  virtual Template NormalTemplate() = 0;
  virtual bool Visible() = 0;
  virtual void SetVisible(bool value) = 0;
  virtual bool ScreenUpdating() = 0;
  virtual void SetScreenUpdating(bool value) = 0;
  virtual void ScreenRefresh() = 0;
};

class Application : public Handle<ApplicationImpl> {
 public:
  using Handle::Handle;
  Document ActiveDocument() const;
  Window ActiveWindow() const;
  // The selection of the active document.
  host::Selection Selection() const;
  host::Documents Documents() const;
  host::Options Options() const;
  Template NormalTemplate() const;
  bool Visible() const;
  void SetVisible(bool value) const;
  bool ScreenUpdating() const;
  void SetScreenUpdating(bool value) const;
  void ScreenRefresh() const;
};

// The system's table of running objects: where an automation client looks up a running
// instance by its program identifier. Nothing is ever started through it.
class ObjectTable {
 public:
  virtual ~ObjectTable() = default;
  // The running instance registered as `prog_id`; throws Error (kErrCannotCreateObject when
  // none is running).
  virtual Application GetObject(std::string_view prog_id) = 0;
};

// The table of a machine where no word processor runs: every look-up fails with
// kErrCannotCreateObject.
class EmptyObjectTable : public ObjectTable {
 public:
  Application GetObject(std::string_view prog_id) override;
};

}  // namespace host
