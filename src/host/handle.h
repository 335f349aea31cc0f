#pragma once
// The base of every host object: a reference to a host's implementation, like an automation
// reference. A default-constructed handle is Nothing; calling a member on it fails with
// kErrObjectNotSet. Copies share the object.

#include <memory>

#include "host/call_hook.h"
#include "host/error.h"

namespace host {

template <class ImplT>
class Handle {
 public:
  Handle() = default;
  explicit Handle(std::shared_ptr<ImplT> impl) : impl_(std::move(impl)) {}

  bool IsNothing() const { return impl_ == nullptr; }
  // The host's object, for the host that made it (it recognises its own objects passed back).
  const std::shared_ptr<ImplT>& impl() const { return impl_; }

 protected:
  // Every member goes through here: the call hook first, then the Nothing check.
  ImplT& Get(const char* member) const {
    detail::Enter(member);
    if (impl_ == nullptr) throw Error(kErrObjectNotSet, std::string("Object variable not set: ") + member);
    return *impl_;
  }

 private:
  std::shared_ptr<ImplT> impl_;
};

}  // namespace host
