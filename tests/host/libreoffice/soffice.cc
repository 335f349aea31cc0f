/*
 * Starts a headless office process on a new profile, connects to it over a named pipe with UNO and
 * drives its documents for tests. The constructor writes the profile, spawns the process and polls
 * until the pipe answers; the later calls need the desktop and remote context it stores. The
 * process id is shared state: above zero means a process still to be reaped, -1 means none. The
 * destructor asks for a normal end first and falls back to SIGKILL. Text crosses between
 * std::string and UNO strings as UTF-8.
 */
#include "host/libreoffice/soffice.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/deployment/DeploymentException.hpp>
#include <com/sun/star/deployment/ExtensionManager.hpp>
#include <com/sun/star/uno/RuntimeException.hpp>
#include <com/sun/star/deployment/XPackage.hpp>
#include <com/sun/star/task/XAbortChannel.hpp>
#include <com/sun/star/task/XInteractionApprove.hpp>
#include <com/sun/star/task/XInteractionHandler.hpp>
#include <com/sun/star/task/XInteractionRequest.hpp>
#include <com/sun/star/ucb/XProgressHandler.hpp>
#include <cppuhelper/implbase2.hxx>
#include <com/sun/star/ucb/XCommandEnvironment.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <osl/file.hxx>
#include <rtl/bootstrap.hxx>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace lotest {

namespace fs = std::filesystem;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

// The length is passed along, so a NUL inside `s` does not cut the text short.
rtl::OUString Ou(const std::string& s) {
  return rtl::OUString(s.data(), static_cast<sal_Int32>(s.size()), RTL_TEXTENCODING_UTF8);
}
// The result is read as a C string, so it ends at the first NUL character.
std::string Str(const rtl::OUString& s) { return s.toUtf8().getStr(); }

std::string FileUrl(const fs::path& path) {
  rtl::OUString url;
  osl::FileBase::getFileURLFromSystemPath(Ou(fs::absolute(path).string()), url);
  return Str(url);
}

namespace {

// The names must be plain ASCII because of createFromAscii. An empty list gives an empty sequence.
css::uno::Sequence<css::beans::PropertyValue> Props(std::initializer_list<std::pair<const char*, css::uno::Any>> list) {
  css::uno::Sequence<css::beans::PropertyValue> seq(static_cast<sal_Int32>(list.size()));
  sal_Int32 i = 0;
  for (const auto& [name, value] : list) {
    seq.getArray()[i].Name = rtl::OUString::createFromAscii(name);
    seq.getArray()[i].Value = value;
    ++i;
  }
  return seq;
}

// Approves what the extension manager asks (installing the extension, its licence) as a user
// clicking OK would.
class Approver : public cppu::WeakImplHelper2<css::ucb::XCommandEnvironment, css::task::XInteractionHandler> {
 public:
  // One object plays both parts: the command environment hands itself out as the handler.
  Reference<css::task::XInteractionHandler> SAL_CALL getInteractionHandler() override { return this; }
  Reference<css::ucb::XProgressHandler> SAL_CALL getProgressHandler() override { return nullptr; }
  void SAL_CALL handle(const Reference<css::task::XInteractionRequest>& request) override {
    // Selects the first continuation that offers approval and stops there. A request without one
    // returns with nothing selected.
    for (const auto& c : request->getContinuations()) {
      Reference<css::task::XInteractionApprove> approve(c, UNO_QUERY);
      if (approve.is()) {
        approve->select();
        return;
      }
    }
  }
};

}  // namespace

// `args` is taken by value because posix_spawn wants mutable char pointers. They point into these
// strings, which must stay unchanged until the call returns.
pid_t Spawn(std::vector<std::string> args, const SpawnOptions& options) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = options.env;
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  const std::string out = options.out.empty() ? "/dev/null" : options.out;
  const std::string err = options.err.empty() ? "/dev/null" : options.err;
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // One file for both streams is opened once and duplicated, so they share a write offset. Two
  // separate opens would each start at offset 0 and overwrite one another.
  if (err == out) posix_spawn_file_actions_adddup2(&fa, 1, 2);
  else posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Group 0 means that the child's own pid becomes its group id, which is why a caller can later
  // signal the group as -pid.
  if (options.own_group) {
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
  }
  pid_t pid = -1;
  // posix_spawn does not search PATH, hence the need for a path in argv[0]. It reports failure by
  // its return value; an empty `env` passes on this process's environment instead of the empty
  // list.
  if (posix_spawn(&pid, argv[0], &fa, &attr, argv.data(), options.env.empty() ? environ : envp.data()) != 0) pid = -1;
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

Soffice::Soffice(const fs::path& dir, std::string pipe, const std::string& path) : pipe_(std::move(pipe)) {
  fs::create_directories(dir / "profile/user");
  {
    // The inner scope closes the stream, so the settings are on disk before the office starts and
    // reads them.
    std::ofstream reg(dir / "profile/user/registrymodifications.xcu");
    reg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
           "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
           "<item oor:path=\"/org.openoffice.Setup/Office\"><prop oor:name=\"ooSetupConnectionURL\" oor:op=\"fuse\">"
           "<value>pipe,name="
        << pipe_ << ";urp;StarOffice.ComponentContext</value></prop></item>\n</oor:items>\n";
  }
  // The office's environment: this one without a display, with PATH `path`. The launcher
  // restarts the office once after making a new profile: the office runs in a process group of
  // its own, which Kill() ends whole.
  log_ = dir / "soffice.log";
  SpawnOptions options{.out = log_.string(), .own_group = true};
  // Equal names make Spawn take its dup2 branch, so errors and output land in the log in the order
  // written.
  options.err = options.out;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view v(*e);
    // rfind with position 0 is a prefix test: "DISPLAY=:0" is dropped, "DISPLAYX=1" is kept. The
    // inherited PATH goes too, so the one added below is the sole entry.
    if (v.rfind("DISPLAY=", 0) == 0 || v.rfind("WAYLAND_DISPLAY=", 0) == 0 || v.rfind("PATH=", 0) == 0) continue;
    options.env.emplace_back(v);
  }
  options.env.push_back("PATH=" + path);
  pid_ = Spawn({MIRABEND_LIBREOFFICE_PROGRAM_DIR "/soffice", "--headless", "--invisible", "--norestore", "--nologo",
                "--nodefault", "-env:UserInstallation=" + FileUrl(dir / "profile")},
               options);
  const std::string log = options.out;
  if (pid_ < 0) {
    error_ = "soffice could not be started";
    return;
  }
  try {
    // This must be set before the next line, which reads the bootstrap variables while it builds
    // the local context.
    rtl::Bootstrap::set("URE_BOOTSTRAP", "vnd.sun.star.pathname:" MIRABEND_LIBREOFFICE_PROGRAM_DIR "/fundamentalrc");
    local_ = cppu::defaultBootstrap_InitialComponentContext();
    auto resolver = css::bridge::UnoUrlResolver::create(local_);
    // A steady clock keeps the 90 s limit right even if the system time is changed meanwhile.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (std::chrono::steady_clock::now() < until) {
      try {
        remote_.set(resolver->resolve(Ou("uno:pipe,name=" + pipe_ + ";urp;StarOffice.ComponentContext")),
                    UNO_QUERY_THROW);
        // Setting desktop_ is what turns ok() true, so it comes last, after the remote context is
        // known to be there.
        desktop_ = css::frame::Desktop::create(remote_);
        return;
      } catch (const css::connection::NoConnectException&) {
        // No connection yet means the office is still starting, so try again. Other UNO exceptions
        // leave the loop for the outer handler and end the wait at once.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
    error_ = "soffice did not answer on " + pipe_ + " within 90 s (see " + log + ")";
  } catch (const css::uno::Exception& e) {
    error_ = "soffice could not be reached: " + Str(e.Message);
  }
}

Soffice::~Soffice() {
  if (pid_ > 0 && desktop_.is()) {
    try {
      desktop_->terminate();
    } catch (const css::uno::Exception&) {
    }
  }
  // The remote references are dropped before the wait, and before the local context they came
  // through is disposed.
  desktop_.clear();
  remote_.clear();
  if (pid_ > 0) {
    // Polls up to 100 times at 50 ms, about 5 s. waitpid with WNOHANG returns 0 while the child
    // runs; once it is reaped, pid_ becomes -1 so that Kill() is not sent after a pid the system
    // may reuse.
    for (int i = 0; i < 100; ++i) {
      int st = 0;
      if (waitpid(pid_, &st, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (pid_ > 0) Kill();
  }
  try {
    Reference<css::lang::XComponent> local(local_, UNO_QUERY);
    if (local.is()) local->dispose();
  } catch (const css::uno::Exception&) {
  }
}

std::string Soffice::Report() const {
  std::string report = "office (process group " + std::to_string(pid_) + "): ";
  // Signal 0 delivers nothing and just asks whether the group exists. The test of pid_ comes first
  // because with -1 the call would ask about process 1.
  report += pid_ > 0 && ::kill(-pid_, 0) == 0 ? "running" : "gone";
  std::ifstream in(log_, std::ios::binary);
  std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  constexpr std::size_t kTail = 2000;
  // Keeps the last 2000 bytes: a log of 5000 loses its first 3000.
  if (log.size() > kTail) log.erase(0, log.size() - kTail);
  return report + "; the end of " + log_.string() + ":\n" + log + "\n";
}

void Soffice::Kill() {
  // Makes a second call harmless. Without it, -1 would turn into a signal to process 1, and 0 into
  // one to the test's own group.
  if (pid_ <= 0) return;
  ::kill(-pid_, SIGKILL);
  int st = 0;
  waitpid(pid_, &st, 0);
  pid_ = -1;
  // A killed office leaves its pipe's socket behind.
  std::error_code ec;
  // The name is built from the user id and the pipe: user 1000 with pipe "t1" gives
  // /tmp/OSL_PIPE_1000_t1. The error code overload keeps a missing file from throwing.
  fs::remove("/tmp/OSL_PIPE_" + std::to_string(::getuid()) + "_" + pipe_, ec);
}

void Soffice::AddExtension(const fs::path& oxt) {
  auto manager = css::deployment::ExtensionManager::get(remote_);
  try {
    manager->addExtension(Ou(FileUrl(oxt)), css::uno::Sequence<css::beans::NamedValue>(), "user",
                          manager->createAbortChannel(), new Approver);
  } catch (const css::deployment::DeploymentException& e) {
    // The reason is in the cause.
    css::uno::Exception cause;
    // The extraction succeeds when the cause holds a UNO exception; its message is then joined to
    // the outer one. Otherwise the first exception goes on unchanged.
    if (e.Cause >>= cause) throw css::uno::RuntimeException(e.Message + ": " + cause.Message);
    throw;
  }
}

void Soffice::CloseAll() {
  Reference<css::container::XEnumeration> all = desktop_->getComponents()->createEnumeration();
  // The components are gathered before any is closed, since closing changes the collection being
  // enumerated. One that is not closeable becomes an empty reference and is skipped below.
  std::vector<Reference<css::util::XCloseable>> open;
  while (all->hasMoreElements()) open.emplace_back(all->nextElement(), UNO_QUERY);
  for (auto& c : open)
    if (c.is()) c->close(true);
}

Reference<css::text::XTextDocument> Soffice::NewDocument() {
  Reference<css::frame::XComponentLoader> loader(desktop_, UNO_QUERY_THROW);
  return Reference<css::text::XTextDocument>(
      loader->loadComponentFromURL("private:factory/swriter", "_blank", 0, Props({})), UNO_QUERY_THROW);
}

// With `as_template` true the office opens a new untitled document based on the file, not the file
// itself.
Reference<css::lang::XComponent> Soffice::Load(const fs::path& path, bool as_template) {
  Reference<css::frame::XComponentLoader> loader(desktop_, UNO_QUERY_THROW);
  return loader->loadComponentFromURL(Ou(FileUrl(path)), "_blank", 0,
                                      Props({{"AsTemplate", css::uno::Any(as_template)}}));
}

void Soffice::Export(const Reference<css::frame::XModel>& model, const fs::path& path) {
  // The filter name decides the format, whatever extension `path` has.
  Reference<css::frame::XStorable>(model, UNO_QUERY_THROW)
      ->storeToURL(Ou(FileUrl(path)), Props({{"FilterName", css::uno::Any(rtl::OUString("MS Word 2007 XML"))}}));
}

void Soffice::SaveAs(const Reference<css::frame::XModel>& model, const fs::path& path) {
  Reference<css::frame::XStorable>(model, UNO_QUERY_THROW)
      ->storeAsURL(Ou(FileUrl(path)), Props({{"FilterName", css::uno::Any(rtl::OUString("MS Word 2007 XML"))}}));
}

}  // namespace lotest
