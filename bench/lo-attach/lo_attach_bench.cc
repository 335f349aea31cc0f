// The attached run, from start to the result shown in LibreOffice, on generated documents,
// beside LibreOffice's own .docx export of the same document and its loading of the result:
// the two office steps every attached run contains. Medians of RUNS runs each. "beyond" is the
// run's time besides those two steps as the run itself times them (--verbose), in the same
// run: the office's loading of the same file varies by a quarter from one call to the next, so
// subtracting a median taken apart ("alone", shown beside) left a figure that moved more than
// what it measured.
//
//   mirabend_bench_lo_attach MIRABEND[,MIRABEND...] OXT GEN WORKDIR RUNS PAGES...
//
// Several programs (two builds side by side) run in the same office, each run of one followed by
// a run of the next (the order turned every other time), a row of figures for each: the office's
// own times vary from one start of it to the next more than what is compared.
//
// A headless office of its own is started on a profile under WORKDIR, with the extension OXT
// added as a user adds it, and stopped at the end. Each timed step starts from an office that
// has finished what the steps before it left it to do (its pending events and idle work: the
// layout and repaint after a document was closed or activated), as a user's office is when
// its menu is used; otherwise that work lands in whichever step comes next. A run ends when
// the program does, the result loaded and its window active.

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
#include <cstring>
#include <filesystem>
#include <fstream>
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
    std::fprintf(stderr, "usage: %s MIRABEND[,MIRABEND...] OXT GEN WORKDIR RUNS PAGES...\n", argv[0]);
    return 2;
  }
  std::vector<std::string> tools;
  for (std::string list = argv[1];;) {
    const std::size_t comma = list.find(',');
    tools.push_back(list.substr(0, comma));
    if (comma == std::string::npos) break;
    list.erase(0, comma + 1);
  }
  const std::string oxt = argv[2], gen = argv[3];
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
  // One attached run: its total time, and the office's export and loading inside it as the run
  // reports them (--verbose). What is left is the run's own.
  struct Attached {
    double total = 0, exported = 0, loaded = 0;
    double Beyond() const { return total - exported - loaded; }
  };
  const fs::path report = work / "run.err";
  const auto attached = [&](const std::string& tool) {
    Attached a;
    a.total = settled([&] {
      const pid_t pid = lotest::Spawn({tool, "--batch", "--verbose", "--pipe", pipe}, {.err = report.string()});
      int st = -1;
      if (pid > 0) waitpid(pid, &st, 0);
    });
    std::ifstream in(report);
    for (std::string line; std::getline(in, line);) {
      const auto figure = [&](const char* what, double& into) {
        const std::size_t at = line.find(what);
        if (at != std::string::npos) into = std::stod(line.substr(at + std::strlen(what)));
      };
      figure("LibreOffice exported the document in ", a.exported);
      figure("LibreOffice loaded the result in ", a.loaded);
    }
    if (a.exported == 0 || a.loaded == 0) std::fprintf(stderr, "the run did not report the office's steps (%s)\n", report.c_str());
    return a;
  };
  if (tools.size() > 1)
    for (std::size_t t = 0; t < tools.size(); ++t) std::printf("#%zu  %s\n", t + 1, tools[t].c_str());
  std::printf("%6s  %8s  %17s  %17s  %8s  %6s    %s\n", tools.size() > 1 ? "pages#" : "pages", "total s", "export s run/alone", "load s run/alone",
              "beyond s", "beyond", "cursor at the end: total s, beyond s, beyond");
  for (int i = 6; i < argc; ++i) {
    const std::string pages = argv[i];
    const fs::path doc = work / ("generated-" + pages + ".docx");
    Run({gen, "--pages", pages, "--revisions", std::to_string(std::stoi(pages) * 10), doc.string()});
    office.CloseAll();
    Reference<css::frame::XModel> model(office.Load(doc), UNO_QUERY_THROW);
    // The result file, for timing the office's loading of it on its own.
    const fs::path result = work / ("result-" + pages + ".docx");
    fs::remove(result);
    office.Export(model, work / "snapshot.docx");
    Run({tools[0], "--batch", "--no-open", "-o", result.string(), (work / "snapshot.docx").string()});

    Reference<css::text::XTextViewCursor> cursor =
        Reference<css::text::XTextViewCursorSupplier>(model->getCurrentController(), UNO_QUERY_THROW)->getViewCursor();
    struct Figures {
      std::vector<double> total, exported_run, loaded_run, beyond, at_end, beyond_end;
    };
    std::vector<Figures> figures(tools.size());
    std::vector<double> exported, loaded;
    for (int r = 0; r < runs; ++r) {
      exported.push_back(settled([&] { office.Export(model, work / "snapshot.docx"); }));
      Reference<css::lang::XComponent> shown;
      loaded.push_back(settled([&] { shown = office.Load(result, /*as_template=*/true); }));
      Close(shown);
      model->getCurrentController()->getFrame()->activate();
      for (std::size_t k = 0; k < tools.size(); ++k) {
        const std::size_t t = r % 2 ? tools.size() - 1 - k : k;
        Figures& f = figures[t];
        cursor->gotoStart(false);
        const Attached a = attached(tools[t]);
        f.total.push_back(a.total);
        f.exported_run.push_back(a.exported);
        f.loaded_run.push_back(a.loaded);
        f.beyond.push_back(a.Beyond());
        Close(office.desktop()->getCurrentComponent());
        model->getCurrentController()->getFrame()->activate();
        // The insertion point at the end: the text before it is the whole document.
        cursor->gotoEnd(false);
        const Attached b = attached(tools[t]);
        f.at_end.push_back(b.total);
        f.beyond_end.push_back(b.Beyond());
        Close(office.desktop()->getCurrentComponent());
        model->getCurrentController()->getFrame()->activate();
      }
    }
    for (std::size_t t = 0; t < tools.size(); ++t) {
      const Figures& f = figures[t];
      const double total = Median(f.total), te = Median(f.at_end), x = Median(f.beyond), xe = Median(f.beyond_end);
      const std::string label = tools.size() > 1 ? pages + "#" + std::to_string(t + 1) : pages;
      std::printf("%6s  %8.3f  %8.3f/%8.3f  %8.3f/%8.3f  %8.3f  %5.1f%%    %8.3f  %8.3f  %5.1f%%\n", label.c_str(), total,
                  Median(f.exported_run), Median(exported), Median(f.loaded_run), Median(loaded), x, 100 * x / total,
                  te, xe, 100 * xe / te);
    }
    std::fflush(stdout);
  }
  return 0;
}
