#pragma once
// AutoText entries of a template: named rich copies of document content.

#include <cstdint>
#include <string>
#include <vector>

#include "host/handle.h"
#include "host/range.h"

namespace host {

class AutoTextEntry;

// Named arguments of AutoTextEntries.Add.
struct AddEntryArgs {
  std::string Name;
  ::host::Range Range;
};

// Named arguments of AutoTextEntry.Insert.
struct InsertEntryArgs {
  ::host::Range Where;
  bool RichText = false;
};

class AutoTextEntryImpl {
 public:
  virtual ~AutoTextEntryImpl() = default;
  virtual std::string Name() = 0;
  virtual std::string Value() = 0;  // the plain text of the entry
  virtual Range Insert(const InsertEntryArgs& args) = 0;
  virtual void Delete() = 0;
};

class AutoTextEntry : public Handle<AutoTextEntryImpl> {
 public:
  using Handle::Handle;
  std::string Name() const;
  std::string Value() const;
  // Replaces Where with the entry's content; returns the range of the inserted content.
  Range Insert(const InsertEntryArgs& args) const;
  void Delete() const;
};

class AutoTextEntriesImpl {
 public:
  virtual ~AutoTextEntriesImpl() = default;
  virtual AutoTextEntry Add(const AddEntryArgs& args) = 0;
  virtual std::int32_t Count() = 0;
  virtual AutoTextEntry Item(const std::string& name) = 0;
  virtual AutoTextEntry ItemAt(std::int32_t index) = 0;  // 1-based
};

class AutoTextEntries : public Handle<AutoTextEntriesImpl> {
 public:
  using Handle::Handle;
  AutoTextEntry Add(const AddEntryArgs& args) const;
  std::int32_t Count() const;
  AutoTextEntry Item(const std::string& name) const;  // fails when no entry has that name
  AutoTextEntry Item(std::int32_t index) const;
  AutoTextEntry operator()(const std::string& name) const { return Item(name); }
  // The entries as they are when the enumeration begins.
  std::vector<AutoTextEntry> Enumerate() const;
};

class TemplateImpl {
 public:
  virtual ~TemplateImpl() = default;
  virtual host::AutoTextEntries AutoTextEntries() = 0;
};

class Template : public Handle<TemplateImpl> {
 public:
  using Handle::Handle;
  host::AutoTextEntries AutoTextEntries() const;
};

}  // namespace host
