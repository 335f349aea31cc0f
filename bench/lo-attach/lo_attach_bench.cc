// The attached run, from start to the result shown in LibreOffice, on generated documents,
// beside LibreOffice's own .docx export of the same document and its loading of the result:
// the two office steps every attached run contains. Medians of RUNS runs each.
//
//   mirabend_bench_lo_attach MIRABEND OXT GEN WORKDIR RUNS PAGES...
//
// A headless office of its own is started on a profile under WORKDIR, with the extension OXT
// added as a user adds it, and stopped at the end. Each timed step starts from an office that
// has finished what the steps before it left it to do (its pending events and idle work: the
// layout and repaint after a document was closed or activated), as a user's office is when
// its menu is used; otherwise that work lands in whichever step comes next.

#include <sys/wait.h>
#include <unistd.h>

#include <com/sun/star/awt/Toolkit.hpp>
#include <com/sun/star/awt/XToolkitExperimental.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/text/XTextViewCursor.hpp>
#include <com/sun/star/text/XTextViewCursorSupplier.hpp>
#include <com/sun/star/util/XCloseable.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/libreoffice/soffice.h"

namespace {

namespace fs = std::filesystem;
namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

int Run(std::vector<std::string> args) {
  const pid_t pid = lotest::Spawn(std::move(args));
  int st = -1;
  if (pid > 0) waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

double Seconds(const std::function<void()>& fn) {
  const auto t0 = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void Close(const Reference<css::uno::XInterface>& c) {
  Reference<css::util::XCloseable> closeable(c, UNO_QUERY);
  if (closeable.is()) closeable->close(true);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 7) {
    std::fprintf(stderr, "usage: %s MIRABEND OXT GEN WORKDIR RUNS PAGES...\n", argv[0]);
    return 2;
  }
  const std::string tool = argv[1], oxt = argv[2], gen = argv[3];
  const fs::path work = argv[4];
  const int runs = std::stoi(argv[5]);
  const std::string pipe = "mirabend-bench-" + std::to_string(::getpid());
  lotest::Soffice office(work / "office", pipe);
  if (!office.ok()) {
    std::fprintf(stderr, "%s\n", office.error().c_str());
    return 1;
  }
  office.AddExtension(oxt);
  Reference<css::awt::XToolkitExperimental> toolkit(css::awt::Toolkit::create(office.context()), UNO_QUERY_THROW);
  const auto settled = [&](const std::function<void()>& step) {
    toolkit->processEventsToIdle();
    return Seconds(step);
  };
  std::printf("%6s  %9s  %9s  %9s  %9s  %s  %s\n", "pages", "total s", "export s", "load s", "beyond s", "beyond/total",
              "(cursor at the end: total s, beyond/total)");
  for (int i = 6; i < argc; ++i) {
    const std::string pages = argv[i];
    const fs::path doc = work / ("generated-" + pages + ".docx");
    Run({gen, "--pages", pages, "--revisions", std::to_string(std::stoi(pages) * 10), doc.string()});
    office.CloseAll();
    Reference<css::frame::XModel> model(office.Load(doc), UNO_QUERY_THROW);
    // The result file, for timing the office's loading of it.
    const fs::path result = work / ("result-" + pages + ".docx");
    fs::remove(result);
    office.Export(model, work / "snapshot.docx");
    Run({tool, "--batch", "--no-open", "-o", result.string(), (work / "snapshot.docx").string()});

    Reference<css::text::XTextViewCursor> cursor =
        Reference<css::text::XTextViewCursorSupplier>(model->getCurrentController(), UNO_QUERY_THROW)->getViewCursor();
    std::vector<double> total, at_end, exported, loaded;
    for (int r = 0; r < runs; ++r) {
      exported.push_back(settled([&] { office.Export(model, work / "snapshot.docx"); }));
      Reference<css::lang::XComponent> shown;
      loaded.push_back(settled([&] { shown = office.Load(result, /*as_template=*/true); }));
      Close(shown);
      model->getCurrentController()->getFrame()->activate();
      cursor->gotoStart(false);
      total.push_back(settled([&] { Run({tool, "--batch", "--pipe", pipe}); }));
      Close(office.desktop()->getCurrentComponent());
      model->getCurrentController()->getFrame()->activate();
      // The insertion point at the end: the text before it is the whole document.
      cursor->gotoEnd(false);
      at_end.push_back(settled([&] { Run({tool, "--batch", "--pipe", pipe}); }));
      Close(office.desktop()->getCurrentComponent());
      model->getCurrentController()->getFrame()->activate();
    }
    const double t = Median(total), e = Median(exported), l = Median(loaded), beyond = t - e - l;
    const double te = Median(at_end), beyond_end = te - e - l;
    std::printf("%6s  %9.3f  %9.3f  %9.3f  %9.3f  %5.1f%%      %9.3f  %5.1f%%\n", pages.c_str(), t, e, l, beyond,
                100 * beyond / t, te, 100 * beyond_end / te);
    std::fflush(stdout);
  }
  return 0;
}
