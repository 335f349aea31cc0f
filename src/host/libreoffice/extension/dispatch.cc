// The component of Mirabend's LibreOffice extension: the handler of the "org.mirabend:" commands
// behind the menu entries and the toolbar button. "org.mirabend:run" starts the mirabend
// program, without a shell and without waiting for it; the program attaches back to this office
// on the pipe the office listens on (ooSetupConnectionURL, which the extension sets) and works
// on the active document.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/configuration/theDefaultProvider.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/frame/FeatureStateEvent.hpp>
#include <com/sun/star/frame/XDispatch.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>
#include <com/sun/star/frame/XStatusListener.hpp>
#include <com/sun/star/lang/XInitialization.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/lang/XSingleComponentFactory.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/util/URL.hpp>
#include <cppuhelper/factory.hxx>
#include <cppuhelper/implbase4.hxx>
#include <cppuhelper/implementationentry.hxx>
#include <cppuhelper/supportsservice.hxx>
#include <uno/lbnames.h>

#include <string>
#include <thread>
#include <vector>

// POSIX leaves this declaration to the program. Both spawn calls pass it on, so the child runs
// with the office's environment.
extern char** environ;

namespace {

namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using rtl::OUString;

constexpr const char* kImplementation = "org.mirabend.comp.Dispatcher";
constexpr const char* kProtocol = "org.mirabend:";

// The pipe name of a connection URL "pipe,name=NAME;urp;...", or "" when it names none.
std::string PipeOf(const std::string& url) {
  // Searching backwards from position 0 can match only there, so this is a prefix test:
  // "socket,host=localhost,port=2002;urp;" gives "".
  if (url.rfind("pipe,", 0) != 0) return {};
  const std::size_t at = url.find("name=");
  if (at == std::string::npos) return {};
  const std::size_t end = url.find_first_of(",;", at);
  // For "pipe,name=mirabend;urp;", at is 5 and end is 18, so 8 characters are taken from position
  // 10: "mirabend". Without a later comma or semicolon the name runs to the end.
  return url.substr(at + 5, end == std::string::npos ? std::string::npos : end - at - 5);
}

// Starts `mirabend [--pipe NAME]`: from PATH first, then where it was installed. A thread of
// its own reaps it, so that no zombie is left.
bool StartMirabend(const std::string& pipe) {
  std::vector<std::string> args = {"mirabend"};
  if (!pipe.empty()) {
    args.push_back("--pipe");
    args.push_back(pipe);
  }
  // These pointers lead into the strings of args, so they are taken only once args is complete: a
  // later push_back could move the strings. args must also outlive both spawn calls.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, "mirabend", nullptr, nullptr, argv.data(), environ);
  // Both spawn calls return an error number, with 0 for success, and do not report through errno.
  // The fixed path is tried only after the PATH search failed.
  if (rc != 0) rc = posix_spawn(&pid, MIRABEND_INSTALLED_PROGRAM, nullptr, nullptr, argv.data(), environ);
  if (rc != 0) return false;
  // pid is captured by value because this function returns while the thread still waits. Without
  // detach, destroying the joinable thread object would end the whole office process.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

// One object is both provider and dispatch: queryDispatch answers with the object itself, and
// dispatch then starts the program.
class Dispatcher : public cppu::WeakImplHelper4<css::frame::XDispatchProvider, css::frame::XDispatch,
                                               css::lang::XInitialization, css::lang::XServiceInfo> {
 public:
  explicit Dispatcher(Reference<css::uno::XComponentContext> context) : context_(std::move(context)) {}

  // XDispatchProvider
  Reference<css::frame::XDispatch> SAL_CALL queryDispatch(const css::util::URL& url, const OUString&,
                                                          sal_Int32) override {
    // The URL must arrive already split: "org.mirabend:run" has the Protocol "org.mirabend:",
    // colon included, and the Path "run". For other commands the null answer means that this
    // handler declines.
    if (url.Protocol.equalsAscii(kProtocol) && url.Path == "run") return this;
    return nullptr;
  }
  Sequence<Reference<css::frame::XDispatch>> SAL_CALL queryDispatches(
      const Sequence<css::frame::DispatchDescriptor>& requests) override {
    // The answers keep the order and number of the requests, so a declined one stays as a null
    // entry in its place.
    Sequence<Reference<css::frame::XDispatch>> out(requests.getLength());
    for (sal_Int32 i = 0; i < requests.getLength(); ++i)
      out.getArray()[i] = queryDispatch(requests[i].FeatureURL, requests[i].FrameName, requests[i].SearchFlags);
    return out;
  }

  // XDispatch
  void SAL_CALL dispatch(const css::util::URL&, const Sequence<css::beans::PropertyValue>&) override {
    // An empty pipe name does not stop the start: the program then runs without --pipe.
    StartMirabend(ListeningPipe());
  }
  void SAL_CALL addStatusListener(const Reference<css::frame::XStatusListener>& listener,
                                  const css::util::URL& url) override {
    if (!listener.is()) return;
    // The command is enabled at all times, so a listener gets its one state on registering and is
    // not kept. That is why removeStatusListener has nothing to do.
    css::frame::FeatureStateEvent event;
    event.FeatureURL = url;
    event.IsEnabled = true;
    event.Source = static_cast<cppu::OWeakObject*>(this);
    listener->statusChanged(event);
  }
  void SAL_CALL removeStatusListener(const Reference<css::frame::XStatusListener>&, const css::util::URL&) override {}

  // XInitialization: the frame the handler serves is not needed.
  void SAL_CALL initialize(const Sequence<css::uno::Any>&) override {}

  // XServiceInfo
  OUString SAL_CALL getImplementationName() override { return OUString::createFromAscii(kImplementation); }
  sal_Bool SAL_CALL supportsService(const OUString& name) override { return cppu::supportsService(this, name); }
  Sequence<OUString> SAL_CALL getSupportedServiceNames() override { return Services(); }

  // Static, because the factory table needs the names through ServiceNames without an instance.
  static Sequence<OUString> Services() {
    Sequence<OUString> names(1);
    names.getArray()[0] = "com.sun.star.frame.ProtocolHandler";
    return names;
  }

 private:
  // The pipe of the office's connection URL, where the program attaches.
  std::string ListeningPipe() {
    // Reading the configuration may fail with a UNO exception; that counts as having no pipe name,
    // so it does not reach the caller of dispatch.
    try {
      Reference<css::lang::XMultiServiceFactory> provider = css::configuration::theDefaultProvider::get(context_);
      css::beans::NamedValue path;
      path.Name = "nodepath";
      path.Value <<= OUString("/org.openoffice.Setup/Office");
      Sequence<css::uno::Any> args(1);
      // The provider takes its arguments as a sequence of Any, so the named value is wrapped once
      // more.
      args.getArray()[0] <<= path;
      Reference<css::container::XNameAccess> office(
          provider->createInstanceWithArguments("com.sun.star.configuration.ConfigurationAccess", args), UNO_QUERY);
      OUString url;
      // The extraction leaves url empty when the setting holds no string, and PipeOf turns that
      // into "".
      if (office.is()) office->getByName("ooSetupConnectionURL") >>= url;
      return PipeOf(url.toUtf8().getStr());
    } catch (const css::uno::Exception&) {
      return {};
    }
  }

  Reference<css::uno::XComponentContext> context_;
};

Reference<css::uno::XInterface> SAL_CALL Create(const Reference<css::uno::XComponentContext>& context) {
  // The class inherits XInterface along several paths; the cast to OWeakObject picks one, as an
  // implicit conversion would be ambiguous. The returned Reference takes the first count on the
  // new object.
  return static_cast<cppu::OWeakObject*>(new Dispatcher(context));
}
OUString SAL_CALL Name() { return OUString::createFromAscii(kImplementation); }
Sequence<OUString> SAL_CALL ServiceNames() { return Dispatcher::Services(); }

// The helper compares the requested implementation name with each row's and stops at the row of
// nulls, which must stay last.
const cppu::ImplementationEntry kEntries[] = {
    {Create, Name, ServiceNames, cppu::createSingleComponentFactory, nullptr, 0},
    {nullptr, nullptr, nullptr, nullptr, nullptr, 0},
};

}  // namespace

// The office looks this function up by name in the loaded library, so it needs C linkage and must
// be exported.
extern "C" SAL_DLLPUBLIC_EXPORT void* SAL_CALL component_getFactory(const char* implementation, void* services,
                                                                     void* registry) {
  return cppu::component_getFactoryHelper(implementation, services, registry, kEntries);
}

// Tells the loader which C++ binding the component was built with, so that UNO knows whether calls
// need mapping between environments.
extern "C" SAL_DLLPUBLIC_EXPORT void SAL_CALL component_getImplementationEnvironment(const char** env,
                                                                                     uno_Environment**) {
  *env = CPPU_CURRENT_LANGUAGE_BINDING_NAME;
}
