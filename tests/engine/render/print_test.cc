// Printing against a real queue: a private CUPS scheduler (scripts/cups-test-server) with a
// cups-pdf printer as its default destination, started for this suite and stopped after it.
#include "engine/render/print.h"

#include <cups/cups.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>

#include "engine/layout/text_layout.h"
#include "engine/model/testing/fixture.h"
#include "engine/render/pdf_tools.h"
#include "support/command.h"

namespace {

using namespace render_test;
namespace fs = std::filesystem;
namespace model = engine::model;
namespace render = engine::render;

// Prints through a private CUPS server and checks the jobs and PDFs that come out, first by
// calling the library and then by running the built command-line tool. One server has a printer
// and one has none; both start once per suite and are shared by its tests. Each test points
// libcups at the server it means to use before it prints or asks for jobs. Jobs and PDFs pile up
// on a shared server, so tests either need a fresh one or count against a baseline. Printing is
// asynchronous, so results are read only after waiting for the queue to empty.
const std::string kScript = std::string(MIRABEND_SOURCE_DIR) + "/scripts/cups-test-server";

// Points libcups at `server` (a socket path or host:port); libcups reads the variable once per
// thread unless told to read it again.
void UseServer(const std::string& server) {
  setenv("CUPS_SERVER", server.c_str(), 1);
  // libcups lets these two variables name the default destination, so a developer's own setting
  // would override the default of the server under test.
  unsetenv("PRINTER");
  unsetenv("LPDEST");
  cupsSetServer(nullptr);
}

// One scheduler run by the script. A non-empty `skip` means nothing was started, so `socket` and
// `pdf_dir` are empty then.
struct Server {
  std::string dir, socket, pdf_dir;
  std::string skip;  // why this machine cannot run the server
  void Start(const std::string& name, const char* mode) {
    // A folder per process: CTest runs the cases of this suite as processes side by side.
    dir = TestDir(name + "-" + std::to_string(getpid()));
    // Stderr goes to a file so that stdout holds only the NAME=value lines parsed below, and the
    // error text can still be quoted.
    std::string cmd = Quote(kScript) + " " + mode + " " + Quote(dir) + " --stop-with " + std::to_string(getpid()) +
                      " 2>" + Quote(dir + "/start.err");
    test_support::CommandResult started = test_support::RunCommand(cmd);
    const std::string& out = started.out;
    int code = started.status;
    std::string err = Run("cat " + Quote(dir + "/start.err"));
    // Status 77 is not a failure: the script's error text becomes the reason the tests give for
    // skipping.
    if (code == 77) {
      skip = err;
      return;
    }
    ASSERT_EQ(code, 0) << "cups-test-server failed: " << err;
    // Picks values out line by line: "CUPS_SERVER=/a/sock" has a 12-character prefix, which leaves
    // "/a/sock". A last line without a newline gives `nl` == npos; substr clips the length, and
    // the break keeps npos + 1 from wrapping to 0 and starting over.
    for (std::size_t at = 0; at < out.size();) {
      std::size_t nl = out.find('\n', at);
      std::string line = out.substr(at, nl - at);
      if (line.rfind("CUPS_SERVER=", 0) == 0) socket = line.substr(12);
      if (line.rfind("CUPS_PDF_DIR=", 0) == 0) pdf_dir = line.substr(13);
      if (nl == std::string::npos) break;
      at = nl + 1;
    }
    // Only the socket is required of both modes; `pdf_dir` may stay empty.
    ASSERT_FALSE(socket.empty()) << out;
  }
  // A skipped server is not told to stop, but its folder is still removed unless `keep_files` is
  // set. The error_code overload keeps a failed removal from throwing during teardown.
  void Stop(bool keep_files) {
    if (!dir.empty() && skip.empty()) std::system((Quote(kScript) + " stop " + Quote(dir)).c_str());
    std::error_code ec;
    if (!keep_files && !dir.empty()) fs::remove_all(dir, ec);
  }
};

// The derived fixture inherits the suite setup, so its suite starts its own pair of servers and
// stores them in these same static pointers. That works because suites in one process run one
// after another.
class PrintTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    printer_ = new Server;
    printer_->Start("cups-printer", "start");
    empty_ = new Server;
    empty_->Start("cups-empty", "start-empty");
  }
  static void TearDownTestSuite() {
    // The folders of a failed suite stay for a look at the logs and the PDFs.
    const testing::TestSuite* suite = testing::UnitTest::GetInstance()->current_test_suite();
    bool keep = suite && suite->Failed();
    printer_->Stop(keep);
    empty_->Stop(keep);
    delete printer_;
    delete empty_;
    // Forgets the stopped server, so that later libcups calls in this process do not try its
    // socket.
    unsetenv("CUPS_SERVER");
    cupsSetServer(nullptr);
  }
  // Only the server with a printer is checked here; the test that needs the empty one checks that
  // itself.
  void SetUp() override {
    if (!printer_->skip.empty()) GTEST_SKIP() << printer_->skip;
  }

  // The jobs the server knows, finished or not.
  static std::vector<cups_job_t> Jobs() {
    cups_job_t* jobs = nullptr;
    // The null name asks for every queue and the 0 for every user's jobs. A failed query returns
    // -1, which the max below turns into an empty list.
    int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    std::vector<cups_job_t> out(jobs, jobs + std::max(n, 0));
    cupsFreeJobs(n, jobs);  // the copies keep only the plain fields
    return out;
  }

  // Waits until every job has left the queue; false after `seconds`.
  static bool WaitForJobs(int seconds) {
    // The steady clock keeps the deadline right if the system time is changed while waiting.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
      bool pending = false;
      cups_job_t* jobs = nullptr;
      int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ACTIVE);
      pending = n > 0;
      cupsFreeJobs(n, jobs);
      if (!pending) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
  }

  // Directory order is unspecified, so callers use the count, a sole entry or a set, never a
  // position among several files.
  static std::vector<std::string> PdfsIn(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().extension() == ".pdf") out.push_back(e.path().string());
    return out;
  }

  static Server* printer_;
  static Server* empty_;
};

Server* PrintTest::printer_ = nullptr;
Server* PrintTest::empty_ = nullptr;

// Holds one insertion and one deletion, so comparing page texts also covers how revisions are
// printed.
model::Document ThreePages() {
  return model::ParseFixture(
      "First page with an [+Alice@2024-05-01:inserted] word.¶↡"
      "Second page, [-Bob@2024-05-02:deleted ]text stays struck.¶↡"
      "Third page.¶");
}

TEST_F(PrintTest, OneJobWithTheDocumentsPagesAndText) {
  UseServer(printer_->socket);
  model::Document doc = ThreePages();
  render::PrintResult r = render::PrintDocument(doc, {}, "three pages");
  EXPECT_EQ(r.destination, "PDF");
  EXPECT_GT(r.job_id, 0);
  // The PDF is complete only once the job is done, so this must come before the folder is read.
  ASSERT_TRUE(WaitForJobs(120)) << "the job did not finish";

  std::vector<cups_job_t> jobs = Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].id, r.job_id);
  EXPECT_EQ(jobs[0].state, IPP_JSTATE_COMPLETED);

  std::vector<std::string> pdfs = PdfsIn(printer_->pdf_dir);
  ASSERT_EQ(pdfs.size(), 1u);
  // The expected text comes from laying out the same document here, so the test compares the PDF
  // with the layout instead of with fixed strings.
  engine::layout::TextLayout lay({.glyphs = true});
  lay.Rebuild(doc);
  EXPECT_EQ(PdfPageSizes(pdfs[0]).size(), 3u);
  EXPECT_EQ(PdfPageTexts(pdfs[0]), LayoutPageTexts(lay.Pages()));
}

TEST_F(PrintTest, NoDefaultPrinterIsAClearError) {
  if (!empty_->skip.empty()) GTEST_SKIP() << empty_->skip;
  UseServer(empty_->socket);
  render::PrintResult r = render::PrintDocument(ThreePages(), {}, "nowhere");
  ASSERT_TRUE(r.error) << "printing without a printer succeeded";
  EXPECT_NE(r.error->reason.find("no default printer"), std::string::npos) << r.error->reason;
}

TEST_F(PrintTest, NoServerIsAClearError) {
  // The socket is never created, and the message must name this very path.
  std::string missing = TestDir("cups-missing") + "/no-such.sock";
  UseServer(missing);
  render::PrintResult r = render::PrintDocument(ThreePages(), {}, "nowhere");
  ASSERT_TRUE(r.error) << "printing without a server succeeded";
  EXPECT_NE(r.error->reason.find("cannot reach the print server"), std::string::npos) << r.error->reason;
  EXPECT_NE(r.error->reason.find(missing), std::string::npos) << r.error->reason;
}

// -- the command line ----------------------------------------------------------------------------

const std::string kBinary = std::string(MIRABEND_BINARY_DIR) + "/src/app/mirabend";
const std::string kExample = std::string(MIRABEND_SOURCE_DIR) + "/examples/services-agreement.docx";

struct RunOutput {
  int code = -1;
  std::string out;
};

// A batch run of the tool on the example, its result drawn to `pdf`, against `server`.
RunOutput RunExample(const std::string& server, const std::string& pdf, bool print) {
  // The variable is set for the child process only, so the tool's server does not depend on
  // UseServer. Stderr is merged into the output because the tests look for messages in it.
  std::string cmd = "CUPS_SERVER=" + Quote(server) + " " + Quote(kBinary) + " --batch " + (print ? "--print " : "") +
                    Quote(kExample) + " -o " + Quote(pdf) + " 2>&1";
  test_support::CommandResult run = test_support::RunCommand(cmd);
  return {run.status, run.out};
}

class PrintFromTheCommandLine : public PrintTest {
 protected:
  void SetUp() override {
    PrintTest::SetUp();
    // GTEST_SKIP in the base SetUp returns from that function only, so without this check the
    // setup would go on with no server.
    if (IsSkipped()) return;
    ASSERT_TRUE(fs::exists(kBinary)) << kBinary;
    ASSERT_TRUE(fs::exists(kExample)) << kExample;
    UseServer(printer_->socket);
    // A job still running from an earlier test could otherwise drop its PDF after the baseline is
    // taken and be counted as new.
    ASSERT_TRUE(WaitForJobs(120));
    jobs_before_ = Jobs().size();
    for (const std::string& f : PdfsIn(printer_->pdf_dir)) pdfs_before_.insert(f);
  }
  // With a.pdf there before and a.pdf and b.pdf there now, this gives b.pdf alone.
  std::vector<std::string> NewPdfs() const {
    std::vector<std::string> out;
    for (const std::string& f : PdfsIn(printer_->pdf_dir))
      if (!pdfs_before_.count(f)) out.push_back(f);
    return out;
  }
  std::size_t jobs_before_ = 0;
  std::set<std::string> pdfs_before_;
};

TEST_F(PrintFromTheCommandLine, PrintMakesOneJobOfTheResult) {
  std::string result = TestDir("cli-print") + "/result.pdf";
  RunOutput r = RunExample(printer_->socket, result, true);
  ASSERT_EQ(r.code, 0) << r.out;
  ASSERT_TRUE(WaitForJobs(120));
  EXPECT_EQ(Jobs().size(), jobs_before_ + 1);
  std::vector<std::string> printed = NewPdfs();
  ASSERT_EQ(printed.size(), 1u) << r.out;
  std::vector<std::string> want = PdfPageTexts(result);
  // Guards the comparison below: two empty lists would be equal as well.
  ASSERT_GT(want.size(), 1u);
  EXPECT_EQ(PdfPageTexts(printed[0]), want);
}

TEST_F(PrintFromTheCommandLine, NoPrintNoJob) {
  std::string result = TestDir("cli-no-print") + "/result.pdf";
  RunOutput r = RunExample(printer_->socket, result, false);
  ASSERT_EQ(r.code, 0) << r.out;
  // Gives a job sent by mistake time to leave its PDF, which the last check would otherwise miss.
  ASSERT_TRUE(WaitForJobs(120));
  EXPECT_EQ(Jobs().size(), jobs_before_);
  EXPECT_TRUE(NewPdfs().empty());
}

TEST_F(PrintFromTheCommandLine, WithoutAPrinterTheResultIsWrittenAndTheRunFails) {
  std::string dir = TestDir("cli-no-printer");
  // The folder exists but the socket does not, so printing fails while the result can still be
  // written beside it.
  RunOutput r = RunExample(dir + "/no-such.sock", dir + "/result.pdf", true);
  EXPECT_EQ(r.code, 2) << r.out;
  EXPECT_NE(r.out.find("The document could not be printed: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("mirabend: the result could not be printed: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Revisions found\nResult: " + dir + "/result.pdf\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Revisions found"), std::string::npos) << r.out;
  EXPECT_TRUE(fs::exists(dir + "/result.pdf"));
}

}  // namespace
