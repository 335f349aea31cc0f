#pragma once
// A headless LibreOffice of the test's own: started on a fresh profile in a private folder,
// listening on a pipe named for the test, reached over UNO, stopped by the test.

#include <sys/types.h>

#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace lotest {

namespace css = com::sun::star;
using css::uno::Reference;

class Soffice {
 public:
  // Starts soffice under `dir` (its profile in dir/profile) and waits until it answers on the
  // pipe `pipe`, which the profile's own setting (ooSetupConnectionURL, the setting the
  // extension makes) names. `path` is the office's PATH; it runs without a display. ok() false,
  // with error(), when it never answers.
  Soffice(const std::filesystem::path& dir, std::string pipe, const std::string& path = "/usr/bin:/bin");
  ~Soffice();  // terminates the office, killing it when it does not end
  Soffice(const Soffice&) = delete;
  Soffice& operator=(const Soffice&) = delete;

  bool ok() const { return desktop_.is(); }
  const std::string& error() const { return error_; }
  const std::string& pipe() const { return pipe_; }
  pid_t pid() const { return pid_; }
  Reference<css::frame::XDesktop2> desktop() const { return desktop_; }
  Reference<css::uno::XComponentContext> context() const { return remote_; }

  // Adds the extension `oxt` to the office's user profile through its extension manager.
  void AddExtension(const std::filesystem::path& oxt);

  // Ends the office at once (SIGKILL to its process group) and reaps it.
  void Kill();
  // Closes every open component.
  void CloseAll();
  // For a failed test: whether the office's process group still runs, and the end of its log.
  std::string Report() const;

  // A new Writer document, or `path` loaded (shown in its own frame).
  Reference<css::text::XTextDocument> NewDocument();
  Reference<css::lang::XComponent> Load(const std::filesystem::path& path, bool as_template = false);
  // Writes `model` to `path` as .docx without touching its location (storeToURL).
  void Export(const Reference<css::frame::XModel>& model, const std::filesystem::path& path);
  // Saves `model` to `path` as .docx: it gets that location (storeAsURL).
  void SaveAs(const Reference<css::frame::XModel>& model, const std::filesystem::path& path);

 private:
  std::string pipe_, error_;
  std::filesystem::path log_;
  pid_t pid_ = -1;
  Reference<css::uno::XComponentContext> local_;
  Reference<css::uno::XComponentContext> remote_;
  Reference<css::frame::XDesktop2> desktop_;
};

// Starts `args` (argv[0] a path) without a shell: with the environment `env` (empty: this
// process's), standard output and error to the files named (empty: /dev/null), in a process
// group of its own when `own_group`. -1 when it cannot be started.
struct SpawnOptions {
  std::vector<std::string> env;
  std::string out, err;
  bool own_group = false;
};
pid_t Spawn(std::vector<std::string> args, const SpawnOptions& options = {});

std::string FileUrl(const std::filesystem::path& path);
rtl::OUString Ou(const std::string& s);
std::string Str(const rtl::OUString& s);

}  // namespace lotest
