/*
 * Splits each formatting object into an abstract Impl interface, which a host implements, and a
 * Handle class, which calling code holds. The handle's members mirror the interface and go through
 * Handle::Get, so a call on an unset handle throws kErrObjectNotSet instead of reaching the
 * interface. Copies of a handle share one implementation object, which is why even the setters are
 * const: they change that object and not the handle. Single borders are reached from the
 * collection by index.
 */
#pragma once
// Character and paragraph formatting reached through a range or the selection.

#include <cstdint>

#include "host/handle.h"

namespace host {

class FontImpl {
 public:
  virtual ~FontImpl() = default;
  virtual std::int32_t Bold() = 0;  // True, False, or 9999999 when mixed
  virtual void SetBold(bool value) = 0;
  virtual std::int32_t Underline() = 0;  // a WdUnderline value
  virtual void SetUnderline(std::int32_t value) = 0;  // True (-1) means single
  virtual std::int32_t StrikeThrough() = 0;
  virtual void SetStrikeThrough(bool value) = 0;
  // 9999999 is below 2^24, so a float holds it exactly and callers can compare with ==.
  virtual float Size() = 0;  // points; 9999999 when mixed
  virtual void SetSize(float points) = 0;
};

class Font : public Handle<FontImpl> {
 public:
  using Handle::Handle;
  std::int32_t Bold() const;
  void SetBold(bool value) const;
  std::int32_t Underline() const;
  void SetUnderline(std::int32_t value) const;
  std::int32_t StrikeThrough() const;
  void SetStrikeThrough(bool value) const;
  float Size() const;
  void SetSize(float points) const;
};

class ParagraphFormatImpl {
 public:
  virtual ~ParagraphFormatImpl() = default;
  virtual std::int32_t Alignment() = 0;
  virtual void SetAlignment(std::int32_t value) = 0;
};

class ParagraphFormat : public Handle<ParagraphFormatImpl> {
 public:
  using Handle::Handle;
  std::int32_t Alignment() const;
  void SetAlignment(std::int32_t value) const;
};

class BorderImpl {
 public:
  virtual ~BorderImpl() = default;
  virtual std::int32_t LineStyle() = 0;
  virtual void SetLineStyle(std::int32_t value) = 0;
};

class Border : public Handle<BorderImpl> {
 public:
  using Handle::Handle;
  std::int32_t LineStyle() const;
  void SetLineStyle(std::int32_t value) const;
};

class BordersImpl {
 public:
  virtual ~BordersImpl() = default;
  virtual bool Enable() = 0;
  virtual void SetEnable(bool value) = 0;
  virtual Border Item(std::int32_t index) = 0;  // a WdBorderType (wdBorderTop ... wdBorderHorizontal)
};

class Borders : public Handle<BordersImpl> {
 public:
  using Handle::Handle;
  bool Enable() const;
  void SetEnable(bool value) const;
  Border Item(std::int32_t index) const;
  // Lets callers write borders(index), in the style of an automation default member; it passes the
  // hook as Borders.Item.
  Border operator()(std::int32_t index) const { return Item(index); }
};

}  // namespace host
