// The application object, and the table of running objects through which the run attaches.

#include "host/embedded/objects.h"

namespace host::embedded {

namespace {

class ApplicationObj : public ApplicationImpl {
 public:
  explicit ApplicationObj(std::weak_ptr<EmbeddedHost::Impl> host) : host_(std::move(host)) {}
  Document ActiveDocument() override {
    HostPtr h = H();
    DocPtr doc = h->Active();
    return MakeDocument(std::move(h), std::move(doc));
  }
  Window ActiveWindow() override { return MakeWindow(H()->Active()); }
  // The selection object holds nothing but its document's: the one made last serves again for
  // as long as that document is active (a run asks for the selection some 25 times a revision).
  // A closed document it holds on to goes with the next call made in another document.
  host::Selection Selection() override {
    // The object kept holds the host, so the host is there to be asked without locking it.
    if (!selection_.IsNothing() && !selection_host_->shut_down && selection_host_->Active().get() == selection_doc_)
      return selection_;
    HostPtr h = H();
    const DocPtr& doc = h->Active();
    selection_ = MakeSelection(h, doc);
    selection_host_ = h.get();
    selection_doc_ = doc.get();
    return selection_;
  }
  host::Documents Documents() override { return MakeDocuments(H()); }
  host::Options Options() override { return MakeOptions(H()); }
  Template NormalTemplate() override { return MakeTemplate(H()); }
  bool Visible() override { return H()->app.visible; }
  // Turning from hidden to shown calls the host's `shown` hook, after the change; from shown to
  // hidden its `hidden` hook, after the change.
  void SetVisible(bool v) override {
    HostPtr h = H();
    const bool was = h->app.visible;
    h->app.visible = v;
    if (v && !was && h->options.shown) h->options.shown();
    if (!v && was && h->options.hidden) h->options.hidden();
  }
  bool ScreenUpdating() override { return H()->app.screen_updating; }
  void SetScreenUpdating(bool v) override { H()->app.screen_updating = v; }
  void ScreenRefresh() override { ++H()->app.screen_refresh_calls; }

 private:
  HostPtr H() const {
    HostPtr h = host_.lock();
    if (!h || h->shut_down) Fail(kErrCannotCreateObject, "The word processor is no longer running");
    return h;
  }
  // Weak: the host's objects hold the host, and the host holds nothing of the application.
  std::weak_ptr<EmbeddedHost::Impl> host_;
  host::Selection selection_;  // the last made, and the host and document it belongs to
  const EmbeddedHost::Impl* selection_host_ = nullptr;
  const Doc* selection_doc_ = nullptr;
};

class ObjectTableObj : public ObjectTable {
 public:
  explicit ObjectTableObj(std::function<host::Application()> app) : app_(std::move(app)) {}
  host::Application GetObject(std::string_view prog_id) override {
    if (prog_id != "Word.Application")
      Fail(kErrCannotCreateObject, "ActiveX component can't create object: " + std::string(prog_id));
    return app_();
  }

 private:
  std::function<host::Application()> app_;
};

}  // namespace

host::Application MakeApplication(std::weak_ptr<EmbeddedHost::Impl> host) {
  return host::Application(std::make_shared<ApplicationObj>(std::move(host)));
}

std::unique_ptr<ObjectTable> MakeObjectTable(std::function<host::Application()> application) {
  return std::make_unique<ObjectTableObj>(std::move(application));
}

}  // namespace host::embedded
