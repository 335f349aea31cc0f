#include "host/libreoffice/office.h"
#include "host/libreoffice/ou_text.h"

#include "host/libreoffice/places.h"

#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/awt/XCallback.hpp>
#include <com/sun/star/awt/XRequestCallback.hpp>
#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/connection/XConnection.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/frame/XTitle.hpp>
#include <com/sun/star/io/IOException.hpp>
#include <com/sun/star/lang/IllegalArgumentException.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XEventListener.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextField.hpp>
#include <com/sun/star/text/XTextRangeCompare.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/text/XTextViewCursor.hpp>
#include <com/sun/star/text/XTextViewCursorSupplier.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <cppuhelper/implbase2.hxx>
#include <osl/file.hxx>
#include <rtl/bootstrap.hxx>
#include <rtl/ref.hxx>
#include <rtl/ustring.hxx>

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <initializer_list>
#include <string>
#include <utility>

namespace host::libreoffice {

namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using rtl::OUString;

namespace {

css::beans::PropertyValue Prop(const char* name, css::uno::Any value) {
  css::beans::PropertyValue p;
  p.Name = OUString::createFromAscii(name);
  p.Value = std::move(value);
  return p;
}

css::uno::Sequence<css::beans::PropertyValue> Props(std::initializer_list<css::beans::PropertyValue> list) {
  css::uno::Sequence<css::beans::PropertyValue> seq(static_cast<sal_Int32>(list.size()));
  sal_Int32 i = 0;
  for (const auto& p : list) seq.getArray()[i++] = p;
  return seq;
}

// The document's own path, or its title ("Untitled 1") when it has none.
std::string DocumentName(const Reference<css::frame::XModel>& model) {
  const OUString url = model->getURL();
  OUString path;
  if (!url.isEmpty() && osl::FileBase::getSystemPathFromFileURL(url, path) == osl::FileBase::E_None)
    return FromOu(path);
  Reference<css::frame::XTitle> title(model, UNO_QUERY);
  return title.is() ? FromOu(title->getTitle()) : "Untitled";
}

std::string FileUrl(const std::string& path) {
  OUString url;
  if (osl::FileBase::getFileURLFromSystemPath(ToOu(path), url) != osl::FileBase::E_None)
    throw ExportFailed(path + ": not a path the office can be given");
  return FromOu(url);
}

// Runs `fn`, turning the failures of a dead or broken connection into OfficeGone.
template <typename Fn>
auto Call(Fn&& fn) {
  try {
    return fn();
  } catch (const css::uno::RuntimeException& e) {
    throw OfficeGone("LibreOffice stopped answering (" + FromOu(e.Message) + ")");
  }
}

// Runs a function on the office's main thread, which the office's AsyncCallback calls back into
// this process from; the calls the function makes from inside that callback are carried out on
// the thread that waits for its answer, the main thread. The connection's end (the office
// killed) ends the wait, so that it never hangs.
class OnMainThread : public cppu::WeakImplHelper2<css::awt::XCallback, css::lang::XEventListener> {
 public:
  explicit OnMainThread(std::function<void()> fn) : fn_(std::move(fn)) {}

  // The office's AsyncCallback, which a call needs.
  static Reference<css::awt::XRequestCallback> Make(const Reference<css::lang::XMultiServiceFactory>& services) {
    return Reference<css::awt::XRequestCallback>(services->createInstance("com.sun.star.awt.AsyncCallback"),
                                                 UNO_QUERY_THROW);
  }

  // Asks `async` for the call and waits for it; throws what the function threw, or
  // DisposedException when the connection ended before it ran.
  void Run(const Reference<css::awt::XRequestCallback>& async, const Reference<css::bridge::XBridge>& bridge) {
    const Reference<css::lang::XComponent> connection(bridge, UNO_QUERY_THROW);
    const Reference<css::lang::XEventListener> self(this);
    connection->addEventListener(self);
    struct Unlisten {
      const Reference<css::lang::XComponent>& connection;
      const Reference<css::lang::XEventListener>& self;
      ~Unlisten() {
        try {
          connection->removeEventListener(self);
        } catch (const css::uno::Exception&) {
        }
      }
    } unlisten{connection, self};
    async->addCallback(Reference<css::awt::XCallback>(this), css::uno::Any());
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return done_; });
    if (failed_) std::rethrow_exception(failed_);
    if (!ran_) throw css::lang::DisposedException("the connection to LibreOffice ended");
  }

  void SAL_CALL notify(const css::uno::Any&) override {
    {
      std::lock_guard lock(mutex_);
      if (done_) return;
      running_ = true;
    }
    std::exception_ptr failed;
    try {
      fn_();
    } catch (...) {
      failed = std::current_exception();
    }
    std::lock_guard lock(mutex_);
    ran_ = true;
    failed_ = failed;
    done_ = true;
    changed_.notify_all();
  }

  // The connection ended: the wait ends, unless the function runs (its calls fail then).
  void SAL_CALL disposing(const css::lang::EventObject&) override {
    std::lock_guard lock(mutex_);
    if (running_) return;
    done_ = true;
    changed_.notify_all();
  }

 private:
  std::function<void()> fn_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool running_ = false, ran_ = false, done_ = false;
  std::exception_ptr failed_;
};

}  // namespace

namespace {

class UnoOffice final : public Office {
 public:
  ~UnoOffice() override {
    // Ending the local component context closes the bridge and stops its threads.
    try {
      Reference<css::lang::XComponent> context(local, UNO_QUERY);
      source.clear();
      window.clear();
      frame.clear();
      desktop.clear();
      async.clear();
      services.clear();
      bridge.clear();
      if (context.is()) context->dispose();
    } catch (const css::uno::Exception&) {
    }
  }
  std::optional<Snapshot> ExportActive(const std::string& dir) override;
  void SetSourceVisible(bool visible) override;
  double OpenResult(const std::string& path) override;

  Reference<css::uno::XComponentContext> local;
  Reference<css::bridge::XBridge> bridge;
  Reference<css::lang::XMultiServiceFactory> services;  // the office's
  Reference<css::frame::XDesktop2> desktop;
  Reference<css::frame::XModel> source;
  Reference<css::frame::XFrame> frame;
  Reference<css::awt::XWindow> window;  // the frame's, once asked for
  Reference<css::awt::XRequestCallback> async;  // made with the hiding, for OpenResult
};

}  // namespace

std::unique_ptr<Office> Office::Attach(const std::string& pipe) {
  auto impl = std::make_unique<UnoOffice>();
  try {
    // The URE of the installed office: its libraries, found from the office's own bootstrap
    // file, with the URE's own services (the connector, the bridge) and the types of the URE and
    // of the office's API, which the bridge needs to carry the calls. The office's other services
    // (a quarter of a megabyte to parse) and those of the user's extensions are never used on
    // this side: left out, the bootstrap takes a third of the time.
    rtl::Bootstrap::set("URE_BOOTSTRAP", "vnd.sun.star.pathname:" MIRABEND_LIBREOFFICE_PROGRAM_DIR "/fundamentalrc");
    rtl::Bootstrap::set("UNO_SERVICES", "file://" MIRABEND_LIBREOFFICE_PROGRAM_DIR "/services.rdb");
    rtl::Bootstrap::set("UNO_TYPES", "file://" MIRABEND_LIBREOFFICE_PROGRAM_DIR "/types.rdb file://" MIRABEND_LIBREOFFICE_PROGRAM_DIR
                                     "/types/offapi.rdb");
    try {
      impl->local = cppu::defaultBootstrap_InitialComponentContext();
    } catch (const css::uno::Exception&) {
      return nullptr;  // no office installed here: nothing to attach to
    }
    // The bridge made here, not by a URL resolver, so that its end can be heard (OnMainThread).
    Reference<css::connection::XConnection> connection;
    try {
      connection = css::connection::Connector::create(impl->local)->connect(ToOu("pipe,name=" + pipe));
    } catch (const css::connection::NoConnectException&) {
      return nullptr;
    }
    impl->bridge = css::bridge::BridgeFactory::create(impl->local)->createBridge(OUString(), "urp", connection, nullptr);
    // The office's service manager, which makes the desktop: one call fewer than through its
    // component context (each costs a round trip of the pipe).
    impl->services.set(impl->bridge->getInstance("StarOffice.ServiceManager"), UNO_QUERY_THROW);
    impl->desktop.set(impl->services->createInstance("com.sun.star.frame.Desktop"), UNO_QUERY_THROW);
  } catch (const css::uno::Exception& e) {
    throw OfficeGone("LibreOffice could not be reached on " + pipe + " (" + FromOu(e.Message) + ")");
  }
  return impl;
}

std::optional<Snapshot> UnoOffice::ExportActive(const std::string& dir) {
  return Call([&]() -> std::optional<Snapshot> {
    // A Writer document (text, web or master) is the one kind of component with a text document's
    // interface: one call to tell it from the Start Center or a spreadsheet.
    Reference<css::text::XTextDocument> doc(desktop->getCurrentComponent(), UNO_QUERY);
    if (!doc.is()) return std::nullopt;
    Reference<css::frame::XModel> model(doc, UNO_QUERY_THROW);
    Reference<css::frame::XController> controller = model->getCurrentController();
    if (!controller.is()) return std::nullopt;

    Snapshot snap;
    // Each call is a round trip of the pipe: the document's name, its frame and its storing
    // interface are asked for on a thread of their own while this one reads where the view's
    // selection lies (a dozen calls one after the other), before anything else happens.
    Reference<css::frame::XStorable> storable;
    std::future<void> named = std::async(std::launch::async, [&] {
      snap.full_name = DocumentName(model);
      // The frame before the export: the office is busy for a few milliseconds after it, and the
      // next call that needs the frame goes on a thread of its own (SetSourceVisible).
      frame = controller->getFrame();
      storable.set(model, UNO_QUERY_THROW);
    });
    Reference<css::text::XTextViewCursorSupplier> views(controller, UNO_QUERY_THROW);
    Reference<css::text::XTextViewCursor> cursor = views->getViewCursor();
    const auto [a, b] = FindPlaces(doc, Reference<css::text::XTextCursor>(cursor.get()));
    snap.start = a;
    snap.end = b;
    named.get();

    snap.path = dir + "/snapshot.docx";

    const auto args =
        Props({Prop("FilterName", css::uno::Any(OUString("MS Word 2007 XML"))), Prop("Overwrite", css::uno::Any(true))});
    const auto started = std::chrono::steady_clock::now();
    try {
      storable->storeToURL(ToOu(FileUrl(snap.path)), args);
    } catch (const css::io::IOException& e) {
      throw ExportFailed("LibreOffice could not export " + snap.full_name + " as .docx" +
                         (e.Message.isEmpty() ? std::string() : " (" + FromOu(e.Message) + ")"));
    }
    snap.export_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    source = model;
    return snap;
  });
}

void UnoOffice::SetSourceVisible(bool visible) {
  Call([&] {
    if (!frame.is()) return;
    if (!window.is()) window = frame->getContainerWindow();
    if (window.is()) window->setVisible(visible);
    // While the run works: what loading the result on the office's main thread needs.
    if (!visible && !async.is()) async = OnMainThread::Make(services);
  });
}

double UnoOffice::OpenResult(const std::string& path) {
  return Call([&] {
    const Reference<css::frame::XComponentLoader> loader(desktop.get());
    // As a template: the new document has no location, so the user saves it where they choose.
    const auto args = Props(
        {Prop("AsTemplate", css::uno::Any(true)), Prop("FilterName", css::uno::Any(OUString("MS Word 2007 XML")))});
    const OUString url = ToOu(FileUrl(path));
    const auto started = std::chrono::steady_clock::now();
    double seconds = 0;
    bool opened = false;
    // On the office's main thread: loaded from the bridge's own thread, the same result took
    // now as long, now three to four times as long (0.17 or 0.7 s at 100 pages), as the two
    // threads took turns at the office's lock; on the main thread it takes the short time.
    const rtl::Reference<OnMainThread> call = new OnMainThread([&] {
      const Reference<css::lang::XComponent> loaded = loader->loadComponentFromURL(url, "_blank", 0, args);
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      if (!loaded.is()) return;
      opened = true;
      // Loaded into a frame of its own, the result is the office's current document already;
      // its frame is activated where it is not (one call to see, where activating it takes four).
      if (desktop->getCurrentComponent() == loaded) return;
      Reference<css::frame::XModel> model(loaded, UNO_QUERY);
      Reference<css::frame::XController> controller = model.is() ? model->getCurrentController() : nullptr;
      if (!controller.is()) return;
      if (Reference<css::frame::XFrame> shown = controller->getFrame(); shown.is()) shown->activate();
    });
    try {
      call->Run(async.is() ? async : OnMainThread::Make(services), bridge);
    } catch (const css::io::IOException& e) {
      throw ExportFailed("LibreOffice could not open the result " + path + " (" + FromOu(e.Message) + ")");
    } catch (const css::lang::IllegalArgumentException& e) {
      throw ExportFailed("LibreOffice could not open the result " + path + " (" + FromOu(e.Message) + ")");
    }
    if (!opened) throw ExportFailed("LibreOffice could not open the result " + path);
    return seconds;
  });
}

}  // namespace host::libreoffice
