#include "host/libreoffice/office.h"

#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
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
#include <com/sun/star/lang/XServiceInfo.hpp>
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

OUString ToOu(const std::string& s) {
  return OUString(s.data(), static_cast<sal_Int32>(s.size()), RTL_TEXTENCODING_UTF8);
}
std::string FromOu(const OUString& s) { return s.toUtf8().getStr(); }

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

// The engine's count of the characters of one text portion, and how it treats what follows.
class PortionCounter {
 public:
  // The portion's whole length; a portion of field code text counts nothing.
  std::int32_t Length(const Reference<css::text::XTextRange>& portion) {
    Reference<css::beans::XPropertySet> props(portion, UNO_QUERY);
    OUString type;
    if (props.is()) props->getPropertyValue("TextPortionType") >>= type;
    if (type == "Text") return in_code_ ? 0 : portion->getString().getLength();
    if (type == "TextField") {
      Reference<css::text::XTextField> field;
      props->getPropertyValue("TextField") >>= field;
      return field.is() ? field->getPresentation(false).getLength() : 0;
    }
    if (type == "Footnote" || type == "Frame") return 1;
    // A field mark's code, between its start and its separator, is not text in the snapshot.
    if (type == "TextFieldStart") in_code_ = true;
    if (type == "TextFieldSeparator" || type == "TextFieldEnd") in_code_ = false;
    return 0;
  }
  bool InCode() const { return in_code_; }

 private:
  bool in_code_ = false;
};

// Finds the TextPlace of one range's start by walking the main text in reading order.
class PlaceFinder {
 public:
  explicit PlaceFinder(const Reference<css::text::XTextRange>& target)
      : target_(target), target_text_(target->getText(), UNO_QUERY) {}

  TextPlace Find(const Reference<css::text::XText>& body) {
    Walk(body);
    if (!found_) return {.paragraph = 0, .offset = 0, .in_main_text = false};
    return place_;
  }

 private:
  void Walk(const Reference<css::text::XText>& text) {
    Reference<css::container::XEnumerationAccess> access(text, UNO_QUERY);
    if (!access.is()) return;
    const Reference<css::uno::XInterface> self(text, UNO_QUERY);
    Reference<css::text::XTextRangeCompare> compare;
    if (self == target_text_) compare.set(text, UNO_QUERY);
    Reference<css::container::XEnumeration> items = access->createEnumeration();
    while (!found_ && items->hasMoreElements()) {
      const css::uno::Any item = items->nextElement();
      Reference<css::text::XTextTable> table(item, UNO_QUERY);
      if (table.is()) {
        WalkTable(table);
        continue;
      }
      Reference<css::text::XTextRange> paragraph(item, UNO_QUERY);
      // The first paragraph whose end is not before the target holds it.
      if (compare.is() && paragraph.is() && compare->compareRegionStarts(target_, paragraph->getEnd()) >= 0) {
        found_ = true;
        place_ = {.paragraph = paragraph_, .offset = Offset(paragraph, compare), .in_main_text = true};
        return;
      }
      ++paragraph_;
    }
  }

  // The cells row by row (getCellNames lists them so), each row ended by one more paragraph.
  void WalkTable(const Reference<css::text::XTextTable>& table) {
    const css::uno::Sequence<OUString> names = table->getCellNames();
    std::string row;
    for (const OUString& name : names) {
      const std::string this_row = RowOf(FromOu(name));
      if (!row.empty() && this_row != row) ++paragraph_;
      row = this_row;
      Walk(Reference<css::text::XText>(table->getCellByName(name), UNO_QUERY));
      if (found_) return;
    }
    if (!row.empty()) ++paragraph_;
  }

  // "B12" -> "12"; a split cell "A1.2.1" belongs to the row of "A1".
  static std::string RowOf(const std::string& name) {
    std::string top = name.substr(0, name.find('.'));
    std::size_t i = 0;
    while (i < top.size() && std::isalpha(static_cast<unsigned char>(top[i]))) ++i;
    return top.substr(i);
  }

  // The characters of `paragraph` before the target.
  std::int32_t Offset(const Reference<css::text::XTextRange>& paragraph,
                      const Reference<css::text::XTextRangeCompare>& compare) {
    Reference<css::container::XEnumerationAccess> access(paragraph, UNO_QUERY);
    if (!access.is()) return 0;
    PortionCounter counter;
    std::int32_t offset = 0;
    Reference<css::container::XEnumeration> portions = access->createEnumeration();
    while (portions->hasMoreElements()) {
      Reference<css::text::XTextRange> portion(portions->nextElement(), UNO_QUERY);
      if (!portion.is()) continue;
      // Portions that start at or after the target are not before it.
      if (compare->compareRegionStarts(portion->getStart(), target_) <= 0) break;
      if (compare->compareRegionStarts(portion->getEnd(), target_) >= 0) {
        offset += counter.Length(portion);
        continue;
      }
      // The target lies inside this portion: count the part before it.
      const bool code = counter.InCode();
      if (counter.Length(portion) > 0 && !code) {
        Reference<css::text::XTextCursor> cursor = portion->getText()->createTextCursorByRange(portion->getStart());
        cursor->gotoRange(target_, true);
        offset += cursor->getString().getLength();
      }
      break;
    }
    return offset;
  }

  Reference<css::text::XTextRange> target_;
  Reference<css::uno::XInterface> target_text_;
  bool found_ = false;
  TextPlace place_;
  std::int32_t paragraph_ = 0;
};

bool IsWriterDocument(const Reference<css::lang::XComponent>& component) {
  Reference<css::lang::XServiceInfo> info(component, UNO_QUERY);
  return info.is() && info->supportsService("com.sun.star.text.TextDocument") &&
         Reference<css::text::XTextDocument>(component, UNO_QUERY).is();
}

}  // namespace

std::string DefaultPipeName() { return "mirabend"; }

std::string ConnectionUrl(const std::string& pipe) {
  return "uno:pipe,name=" + pipe + ";urp;StarOffice.ComponentContext";
}

class Office::Impl {
 public:
  Reference<css::uno::XComponentContext> local;
  Reference<css::frame::XDesktop2> desktop;
  Reference<css::frame::XModel> source;
  Reference<css::frame::XFrame> frame;
};

Office::Office(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Office::~Office() {
  // Ending the local component context closes the bridge and stops its threads.
  try {
    Reference<css::lang::XComponent> local(impl_->local, UNO_QUERY);
    impl_->source.clear();
    impl_->frame.clear();
    impl_->desktop.clear();
    if (local.is()) local->dispose();
  } catch (const css::uno::Exception&) {
  }
}

std::unique_ptr<Office> Office::Attach(const std::string& pipe) {
  auto impl = std::make_unique<Impl>();
  try {
    // The URE of the installed office: its types (those of the office's API included), its
    // services and its libraries, found from the office's own bootstrap file.
    rtl::Bootstrap::set("URE_BOOTSTRAP", "vnd.sun.star.pathname:" MIRABEND_LIBREOFFICE_PROGRAM_DIR "/fundamentalrc");
    try {
      impl->local = cppu::defaultBootstrap_InitialComponentContext();
    } catch (const css::uno::Exception&) {
      return nullptr;  // no office installed here: nothing to attach to
    }
    Reference<css::bridge::XUnoUrlResolver> resolver = css::bridge::UnoUrlResolver::create(impl->local);
    Reference<css::uno::XComponentContext> remote;
    try {
      remote.set(resolver->resolve(ToOu(ConnectionUrl(pipe))), UNO_QUERY_THROW);
    } catch (const css::connection::NoConnectException&) {
      return nullptr;
    }
    impl->desktop = css::frame::Desktop::create(remote);
  } catch (const css::uno::Exception& e) {
    throw OfficeGone("LibreOffice could not be reached on " + pipe + " (" + FromOu(e.Message) + ")");
  }
  return std::unique_ptr<Office>(new Office(std::move(impl)));
}

std::optional<Snapshot> Office::ExportActive(const std::string& dir) {
  return Call([&]() -> std::optional<Snapshot> {
    Reference<css::lang::XComponent> component = impl_->desktop->getCurrentComponent();
    if (!IsWriterDocument(component)) return std::nullopt;
    Reference<css::frame::XModel> model(component, UNO_QUERY_THROW);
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
    Reference<css::text::XText> body = Reference<css::text::XTextDocument>(model, UNO_QUERY_THROW)->getText();
    TextPlace a = PlaceFinder(cursor->getStart()).Find(body);
    TextPlace b = PlaceFinder(cursor->getEnd()).Find(body);
    if (b.in_main_text && a.in_main_text &&
        (b.paragraph < a.paragraph || (b.paragraph == a.paragraph && b.offset < a.offset)))
      std::swap(a, b);
    if (!a.in_main_text || !b.in_main_text) a = b = {.paragraph = 0, .offset = 0, .in_main_text = false};
    snap.start = a;
    snap.end = b;

    snap.path = dir + "/snapshot.docx";
    Reference<css::frame::XStorable> storable(model, UNO_QUERY_THROW);
    const auto args =
        Props({Prop("FilterName", css::uno::Any(OUString("MS Word 2007 XML"))), Prop("Overwrite", css::uno::Any(true))});
    try {
      storable->storeToURL(ToOu(FileUrl(snap.path)), args);
    } catch (const css::io::IOException& e) {
      throw ExportFailed("LibreOffice could not export " + snap.full_name + " as .docx" +
                         (e.Message.isEmpty() ? std::string() : " (" + FromOu(e.Message) + ")"));
    }
    impl_->source = model;
    impl_->frame = controller->getFrame();
    return snap;
  });
}

void Office::SetSourceVisible(bool visible) {
  Call([&] {
    if (!impl_->frame.is()) return;
    Reference<css::awt::XWindow> window = impl_->frame->getContainerWindow();
    if (window.is()) window->setVisible(visible);
  });
}

void Office::OpenResult(const std::string& path) {
  Call([&] {
    Reference<css::frame::XComponentLoader> loader(impl_->desktop, UNO_QUERY_THROW);
    // As a template: the new document has no location, so the user saves it where they choose.
    const auto args = Props(
        {Prop("AsTemplate", css::uno::Any(true)), Prop("FilterName", css::uno::Any(OUString("MS Word 2007 XML")))});
    Reference<css::lang::XComponent> doc;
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
    if (controller.is() && controller->getFrame().is()) controller->getFrame()->activate();
  });
}

}  // namespace host::libreoffice
