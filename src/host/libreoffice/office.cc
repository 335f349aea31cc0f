#include "host/libreoffice/office.h"
#include "host/libreoffice/ou_text.h"

#include "host/libreoffice/places.h"

#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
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
#include <com/sun/star/lang/XComponent.hpp>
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
#include <osl/file.hxx>
#include <rtl/bootstrap.hxx>
#include <rtl/ustring.hxx>

#include <cctype>
#include <chrono>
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
      if (context.is()) context->dispose();
    } catch (const css::uno::Exception&) {
    }
  }
  std::optional<Snapshot> ExportActive(const std::string& dir) override;
  void SetSourceVisible(bool visible) override;
  double OpenResult(const std::string& path) override;

  Reference<css::uno::XComponentContext> local;
  Reference<css::frame::XDesktop2> desktop;
  Reference<css::frame::XModel> source;
  Reference<css::frame::XFrame> frame;
  Reference<css::awt::XWindow> window;  // the frame's, once asked for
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
    Reference<css::bridge::XUnoUrlResolver> resolver = css::bridge::UnoUrlResolver::create(impl->local);
    // The office's service manager, which makes the desktop: one call fewer than through its
    // component context (each costs a round trip of the pipe).
    Reference<css::lang::XMultiServiceFactory> services;
    try {
      services.set(resolver->resolve(ToOu(ServiceManagerUrl(pipe))), UNO_QUERY_THROW);
    } catch (const css::connection::NoConnectException&) {
      return nullptr;
    }
    impl->desktop.set(services->createInstance("com.sun.star.frame.Desktop"), UNO_QUERY_THROW);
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
    const OUString url = model->getURL();
    OUString path;
    if (!url.isEmpty() && osl::FileBase::getSystemPathFromFileURL(url, path) == osl::FileBase::E_None) {
      snap.full_name = FromOu(path);
    } else {
      Reference<css::frame::XTitle> title(model, UNO_QUERY);
      snap.full_name = title.is() ? FromOu(title->getTitle()) : "Untitled";
    }

    // Where the view's selection lies, read before anything else happens.
    Reference<css::text::XTextViewCursorSupplier> views(controller, UNO_QUERY_THROW);
    Reference<css::text::XTextViewCursor> cursor = views->getViewCursor();
    const auto [a, b] = FindPlaces(doc, Reference<css::text::XTextCursor>(cursor.get()));
    snap.start = a;
    snap.end = b;

    // The frame before the export: the office is busy for a few milliseconds after it, and the
    // next call that needs the frame goes on a thread of its own (SetSourceVisible).
    frame = controller->getFrame();
    snap.path = dir + "/snapshot.docx";
    Reference<css::frame::XStorable> storable(model, UNO_QUERY_THROW);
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
  });
}

double UnoOffice::OpenResult(const std::string& path) {
  return Call([&] {
    const Reference<css::frame::XComponentLoader> loader(desktop.get());
    // As a template: the new document has no location, so the user saves it where they choose.
    const auto args = Props(
        {Prop("AsTemplate", css::uno::Any(true)), Prop("FilterName", css::uno::Any(OUString("MS Word 2007 XML")))});
    Reference<css::lang::XComponent> doc;
    const auto started = std::chrono::steady_clock::now();
    try {
      doc = loader->loadComponentFromURL(ToOu(FileUrl(path)), "_blank", 0, args);
    } catch (const css::io::IOException& e) {
      throw ExportFailed("LibreOffice could not open the result " + path + " (" + FromOu(e.Message) + ")");
    } catch (const css::lang::IllegalArgumentException& e) {
      throw ExportFailed("LibreOffice could not open the result " + path + " (" + FromOu(e.Message) + ")");
    }
    Reference<css::frame::XModel> model(doc, UNO_QUERY);
    if (!model.is()) throw ExportFailed("LibreOffice could not open the result " + path);
    Reference<css::frame::XController> controller = model->getCurrentController();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (controller.is() && controller->getFrame().is()) controller->getFrame()->activate();
    return seconds;
  });
}

}  // namespace host::libreoffice
