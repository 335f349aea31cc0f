// The application's revision-mark options, kept by the host for drawing and printing.

#include "host/embedded/objects.h"

namespace host::embedded {

namespace {

class OptionsObj : public OptionsImpl {
 public:
  explicit OptionsObj(HostPtr host) : host_(std::move(host)) {}
  std::int32_t Get(RevisionOption o) override { return host_->app.options[static_cast<std::size_t>(o)]; }
  void Set(RevisionOption o, std::int32_t v) override { host_->app.options[static_cast<std::size_t>(o)] = v; }

 private:
  HostPtr host_;
};

}  // namespace

host::Options MakeOptions(HostPtr host) { return host::Options(std::make_shared<OptionsObj>(std::move(host))); }

}  // namespace host::embedded
