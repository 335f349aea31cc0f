// The attached run against a real headless LibreOffice of the test's own: the document built
// through UNO (body text, a table, a field, a footnote, tracked changes, an unsaved edit), the
// insertion point and selection set through the view, the built binary attached to it.
//   - nothing listening: the attach message, at once;
//   - no Writer document: the no-document message;
//   - the view's insertion point and selection denote the same characters in the snapshot;
//   - the result shown in LibreOffice is the embedded run's result on the same document, as a
//     new untitled, unmodified document; the source keeps its text, location, modified flag,
//     undo stack and visible window;
//   - LibreOffice killed during the run: a clear message, exit 2, no hang.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <com/sun/star/awt/XWindow2.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/document/XUndoManagerSupplier.hpp>
#include <com/sun/star/frame/DispatchHelper.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDispatchHelper.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XTitle.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/style/NumberingType.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>
#include <com/sun/star/text/PageNumberType.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/text/XTextViewCursor.hpp>
#include <com/sun/star/text/XTextViewCursorSupplier.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <com/sun/star/util/XSearchable.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>

#include "engine/model/testing/dump.h"
#include "engine/model/text.h"
#include "engine/ooxml/docx_reader.h"
#include "host/libreoffice/office.h"
#include "host/libreoffice/position.h"
#include "host/libreoffice/soffice.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using lotest::Ou;
using lotest::Str;

const fs::path kBinary = fs::path(MIRABEND_BINARY_DIR) / "src/app/mirabend";

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class TempDir {
 public:
  TempDir() {
    std::string t = (fs::temp_directory_path() / "mirabend-lo-XXXXXX").string();
    path_ = ::mkdtemp(t.data());
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

struct Ran {
  int status = -1;
  std::string out, err;
  double seconds = 0;
  bool left_nothing_running = false;  // no process of the run's group ran a few seconds after it ended
};

// Whether a process of the group `group` still runs (a zombie does not), within `limit`.
bool GroupRuns(pid_t group, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    bool running = false;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
      std::ifstream in(e.path() / "stat");
      std::string line;
      if (!std::getline(in, line)) continue;
      // "pid (name) state ppid pgrp ...": the name may hold spaces and parentheses.
      std::istringstream rest(line.substr(line.rfind(')') + 1));
      char state = 0;
      long ppid = 0, pgrp = 0;
      if (rest >> state >> ppid >> pgrp && pgrp == group && state != 'Z') running = true;
    }
    if (!running || std::chrono::steady_clock::now() > until) return running;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Starts the binary with `args` in batch mode, the locale pinned, no display, TMPDIR `tmp`.
pid_t Start(const std::vector<std::string>& args, const fs::path& tmp, const fs::path& out, const fs::path& err) {
  std::vector<std::string> all = {kBinary.string(), "--batch"};
  all.insert(all.end(), args.begin(), args.end());
  fs::create_directories(tmp);
  return lotest::Spawn(all, {.env = {"LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin", "HOME=/tmp", "TMPDIR=" + tmp.string()},
                             .out = out.string(),
                             .err = err.string(),
                             .own_group = true});
}

// Waits for `pid`, killing it after `limit` (a hang shows as status 128 + SIGKILL).
int Wait(pid_t pid, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  int st = 0;
  while (waitpid(pid, &st, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      ::kill(pid, SIGKILL);
      waitpid(pid, &st, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

Ran RunMirabend(const std::vector<std::string>& args, const fs::path& dir) {
  const fs::path out = dir / ".stdout", err = dir / ".stderr";
  const auto t0 = std::chrono::steady_clock::now();
  Ran r;
  const pid_t pid = Start(args, dir / "tmp", out, err);
  if (pid < 0) return r;
  r.status = Wait(pid, std::chrono::seconds(120));
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  r.left_nothing_running = !GroupRuns(pid, std::chrono::seconds(5));
  r.out = ReadFile(out);
  r.err = ReadFile(err);
  return r;
}

// The document every test works on, built through UNO: body text, a 2x2 table, a page field,
// a footnote, text deleted and inserted with change tracking on.
Reference<css::text::XTextDocument> BuildDocument(lotest::Soffice& office) {
  Reference<css::text::XTextDocument> doc = office.NewDocument();
  Reference<css::lang::XMultiServiceFactory> factory(doc, UNO_QUERY_THROW);
  Reference<css::text::XText> text = doc->getText();
  Reference<css::text::XTextCursor> cursor = text->createTextCursor();
  cursor->gotoEnd(false);
  Reference<css::text::XTextRange> end(cursor, UNO_QUERY_THROW);
  auto paragraph = [&](const char* s) {
    text->insertString(end, Ou(s), false);
    text->insertControlCharacter(end, css::text::ControlCharacter::PARAGRAPH_BREAK, false);
  };
  paragraph("Alpha one. Beta two.");
  Reference<css::text::XTextTable> table(factory->createInstance("com.sun.star.text.TextTable"), UNO_QUERY_THROW);
  table->initialize(2, 2);
  text->insertTextContent(end, Reference<css::text::XTextContent>(table, UNO_QUERY_THROW), false);
  const char* cells[][2] = {{"A1", "Cell one"}, {"B1", "Cell two"}, {"A2", "Cell three"}, {"B2", "Cell four"}};
  for (const auto& [name, value] : cells)
    Reference<css::text::XText>(table->getCellByName(Ou(name)), UNO_QUERY_THROW)->setString(Ou(value));
  cursor->gotoEnd(false);
  text->insertString(end, "Page ", false);
  Reference<css::beans::XPropertySet> field(factory->createInstance("com.sun.star.text.TextField.PageNumber"),
                                            UNO_QUERY_THROW);
  field->setPropertyValue("NumberingType", css::uno::Any(css::style::NumberingType::ARABIC));
  field->setPropertyValue("SubType", css::uno::Any(css::text::PageNumberType_CURRENT));
  text->insertTextContent(end, Reference<css::text::XTextContent>(field, UNO_QUERY_THROW), false);
  text->insertString(end, " then note", false);
  Reference<css::text::XTextContent> note(factory->createInstance("com.sun.star.text.Footnote"), UNO_QUERY_THROW);
  text->insertTextContent(end, note, false);
  Reference<css::text::XText>(note, UNO_QUERY_THROW)->setString("The note.");
  cursor->gotoEnd(false);
  text->insertString(end, " after note. Old word kept here.", false);

  Reference<css::beans::XPropertySet>(doc, UNO_QUERY_THROW)->setPropertyValue("RecordChanges", css::uno::Any(true));
  Reference<css::util::XSearchable> search(doc, UNO_QUERY_THROW);
  auto find = [&](const char* s) {
    auto d = search->createSearchDescriptor();
    d->setSearchString(Ou(s));
    return Reference<css::text::XTextRange>(search->findFirst(d), UNO_QUERY_THROW);
  };
  find("word ")->setString("");                          // a tracked deletion
  find("Beta")->getStart()->setString("Inserted words. ");  // a tracked insertion
  find("Cell three")->getEnd()->setString(" grown");       // one in a cell
  return doc;
}

Reference<css::text::XTextViewCursor> ViewCursor(const Reference<css::text::XTextDocument>& doc) {
  Reference<css::frame::XModel> model(doc, UNO_QUERY_THROW);
  return Reference<css::text::XTextViewCursorSupplier>(model->getCurrentController(), UNO_QUERY_THROW)
      ->getViewCursor();
}

// Puts the view's insertion point before `text`, or selects it.
void PlaceView(const Reference<css::text::XTextDocument>& doc, const char* text, bool select) {
  Reference<css::util::XSearchable> search(doc, UNO_QUERY_THROW);
  auto d = search->createSearchDescriptor();
  d->setSearchString(Ou(text));
  Reference<css::text::XTextRange> found(search->findFirst(d), UNO_QUERY_THROW);
  auto cursor = ViewCursor(doc);
  cursor->gotoRange(found->getStart(), false);
  if (select) cursor->gotoRange(found->getEnd(), true);
}

// The dump of a .docx with the run's time and the folders named put in words.
std::string StableDump(const fs::path& docx, const std::vector<fs::path>& folders) {
  engine::ooxml::ReadResult read = engine::ooxml::ReadDocx(docx.string());
  EXPECT_TRUE(read.ok()) << docx;
  if (!read.ok()) return {};
  std::string dump = engine::model::Dump(*read.document);
  for (const fs::path& f : folders) {
    const std::string dir = f.string();
    for (std::size_t at; (at = dump.find(dir)) != std::string::npos;) dump.replace(at, dir.size(), "{folder}");
  }
  return std::regex_replace(dump, std::regex("prepared on [0-9./-]+ at [0-9:]+"), "prepared on {date} at {time}");
}

// Where the view's insertion point is put before `text` (or `text` selected), the snapshot's
// positions denote `text` (selected: exactly), with `before` just before it when given.
struct PlaceCase {
  const char* name;
  const char* text;
  bool select;
  const char* before = nullptr;
};
void ExpectPlaces(host::libreoffice::Office& attached, const Reference<css::text::XTextDocument>& doc,
                  const fs::path& dir, const std::vector<PlaceCase>& cases) {
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceView(doc, c.text, c.select);
    auto snap = attached.ExportActive(dir.string());
    ASSERT_TRUE(snap);
    engine::ooxml::ReadResult read = engine::ooxml::ReadDocx(snap->path);
    ASSERT_TRUE(read.ok());
    const auto start = host::libreoffice::EnginePosition(*read.document, snap->start);
    const auto end = host::libreoffice::EnginePosition(*read.document, snap->end);
    const auto size = static_cast<int>(engine::model::Utf8ToUtf16(c.text).size());
    EXPECT_EQ(engine::model::Utf16ToUtf8(read.document->main.Text(start, start + size)), c.text);
    EXPECT_EQ(end - start, c.select ? size : 0);
    if (c.before) {
      EXPECT_EQ(engine::model::Utf16ToUtf8(read.document->main.Text(start - 1, start)), c.before);
    }
  }
}

std::string Pipe(const char* what) { return "mirabend-test-" + std::string(what) + "-" + std::to_string(::getpid()); }

// One office for the suite; each test starts from no open document.
class Attach : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    // The office finds the built program first on its PATH, as the extension's command does.
    office_ = new lotest::Soffice(dir_->path() / "office", Pipe("suite"), kBinary.parent_path().string() + ":/usr/bin:/bin");
    if (office_->ok()) {
      try {
        office_->AddExtension(MIRABEND_OXT);
      } catch (const css::uno::Exception& e) {
        extension_error_ = "the extension could not be added: " + Str(e.Message);
      }
    }
  }
  static void TearDownTestSuite() {
    delete office_;
    delete dir_;
  }
  void SetUp() override {
    ASSERT_TRUE(office_->ok()) << office_->error();
    office_->CloseAll();
  }
  void TearDown() override {
    if (HasFailure()) std::cerr << office_->Report();
  }
  static fs::path Dir(const char* name) {
    const fs::path p = dir_->path() / name;
    fs::create_directories(p);
    return p;
  }
  static TempDir* dir_;
  static lotest::Soffice* office_;
  static std::string extension_error_;
};
TempDir* Attach::dir_ = nullptr;
lotest::Soffice* Attach::office_ = nullptr;
std::string Attach::extension_error_;

TEST(AttachWithoutOffice, GivesTheAttachMessageAtOnce) {
  TempDir dir;
  const Ran r = RunMirabend({"--pipe", Pipe("nothing")}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "This program can be run from LibreOffice Writer only !!! (Error # 429)\n");
  EXPECT_LT(r.seconds, 1.0);  // a refused connection is not waited on
}

// The office's libraries are a module of their own, loaded when the program attaches: a run on a
// file and --version load none of them (the loader's own account of what it opens).
TEST(AttachModule, IsLoadedOnlyWhenTheProgramAttaches) {
  TempDir dir;
  const auto loads_uno = [&](std::vector<std::string> args) {
    const fs::path err = dir.path() / "loader";
    args.insert(args.begin(), kBinary.string());
    const pid_t pid = lotest::Spawn(args, {.env = {"LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin", "HOME=/tmp",
                                                   "TMPDIR=" + dir.path().string(), "LD_DEBUG=files"},
                                           .err = err.string()});
    EXPECT_GT(pid, 0);
    Wait(pid, std::chrono::seconds(60));
    const std::string loaded = ReadFile(err);
    EXPECT_NE(loaded.find("libc.so"), std::string::npos);  // the loader did report
    return loaded.find("libuno_cppu") != std::string::npos;
  };
  EXPECT_FALSE(loads_uno({"--version"}));
  const fs::path source = fs::path(MIRABEND_SOURCE_DIR) / "examples/services-agreement.docx";
  EXPECT_FALSE(loads_uno({"--batch", "-o", (dir.path() / "result.docx").string(), source.string()}));
  EXPECT_TRUE(fs::exists(dir.path() / "result.docx"));
  EXPECT_TRUE(loads_uno({"--batch", "--pipe", Pipe("module")}));
}

TEST_F(Attach, WithoutAWriterDocumentGivesTheNoDocumentMessage) {
  const Ran r = RunMirabend({"--pipe", office_->pipe()}, Dir("nodoc"));
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, "There are no opened documents !!!\n\nPlease open the document containing the changes/revisions "
                   "and try again.\n");
}

// The view's insertion point and selection read through the host, as snapshot positions.
TEST_F(Attach, TheViewsPlacesDenoteTheSameCharactersInTheSnapshot) {
  Reference<css::text::XTextDocument> doc = BuildDocument(*office_);
  // One connection, as a run has.
  auto attached = host::libreoffice::Office::Attach(office_->pipe());
  ASSERT_TRUE(attached);
  const fs::path dir = Dir("places");
  ExpectPlaces(*attached, doc, dir,
               {
                   {"body", "Beta two", false},
                   {"after a tracked insertion", "one.", false},
                   {"table cell", "Cell three", false},
                   {"second cell of a row", "Cell four", false},
                   {"after a field", "then note", false},
                   {"after a footnote reference", "after note", false},
                   {"after a tracked deletion", "kept", false},
                   {"selection in a cell", "Cell two", true},
                   {"selection in the body", "Alpha one", true},
               });
  // In the footnote's own text: not the main text, so the start of the document.
  PlaceView(doc, "The note", false);
  auto snap = attached->ExportActive(dir.string());
  ASSERT_TRUE(snap);
  EXPECT_FALSE(snap->start.in_main_text);
}

// The host's steps one by one: the snapshot and its name, the source's window hidden and shown
// again, the result loaded as the active, untitled, unmodified document, the source's text and
// modified flag kept; a result the office cannot load fails as such, with the office still there.
TEST_F(Attach, TheStepsHideAndShowTheSourceAndOpenTheResult) {
  Reference<css::text::XTextDocument> doc = BuildDocument(*office_);
  Reference<css::frame::XModel> model(doc, UNO_QUERY_THROW);
  const std::string text = Str(doc->getText()->getString());
  Reference<css::awt::XWindow2> window(model->getCurrentController()->getFrame()->getContainerWindow(),
                                       UNO_QUERY_THROW);
  auto attached = host::libreoffice::Office::Attach(office_->pipe());
  ASSERT_TRUE(attached);
  const fs::path dir = Dir("steps");
  auto snap = attached->ExportActive(dir.string());
  ASSERT_TRUE(snap);
  EXPECT_TRUE(fs::exists(snap->path));
  EXPECT_GT(snap->export_seconds, 0);
  EXPECT_EQ(snap->full_name, Str(Reference<css::frame::XTitle>(model, UNO_QUERY_THROW)->getTitle()));
  attached->SetSourceVisible(false);
  EXPECT_FALSE(window->isVisible());
  attached->SetSourceVisible(true);
  EXPECT_TRUE(window->isVisible());
  EXPECT_GT(attached->OpenResult((fs::path(MIRABEND_SOURCE_DIR) / "examples/services-agreement.docx").string()), 0);

  Reference<css::frame::XModel> shown(office_->desktop()->getCurrentComponent(), UNO_QUERY);
  ASSERT_TRUE(shown.is());
  EXPECT_NE(shown, model);
  EXPECT_EQ(Str(shown->getURL()), "");
  EXPECT_FALSE(Reference<css::util::XModifiable>(shown, UNO_QUERY_THROW)->isModified());
  EXPECT_TRUE(Reference<css::util::XModifiable>(model, UNO_QUERY_THROW)->isModified());
  EXPECT_EQ(Str(doc->getText()->getString()), text);
  EXPECT_THROW(attached->OpenResult((dir / "missing.docx").string()), host::libreoffice::ExportFailed);
}

// A document that opens with a table, with a line break, a second table and a table nested in
// a cell: the places the office's text counts differently from the snapshot's.
TEST_F(Attach, PlacesAroundTablesAndLineBreaksDenoteTheSameCharacters) {
  Reference<css::text::XTextDocument> doc = office_->NewDocument();
  Reference<css::lang::XMultiServiceFactory> factory(doc, UNO_QUERY_THROW);
  Reference<css::text::XText> text = doc->getText();
  Reference<css::text::XTextCursor> cursor = text->createTextCursor();
  Reference<css::text::XTextRange> at(cursor, UNO_QUERY_THROW);
  auto table = [&](const std::vector<std::pair<const char*, const char*>>& cells) {
    Reference<css::text::XTextTable> t(factory->createInstance("com.sun.star.text.TextTable"), UNO_QUERY_THROW);
    t->initialize(2, 2);
    cursor->gotoEnd(false);
    text->insertTextContent(at, Reference<css::text::XTextContent>(t, UNO_QUERY_THROW), false);
    for (const auto& [name, value] : cells)
      Reference<css::text::XText>(t->getCellByName(Ou(name)), UNO_QUERY_THROW)->setString(Ou(value));
    return t;
  };
  text->setString("Closing words.");
  cursor->gotoStart(false);
  // The first table goes before the only paragraph, so the document opens with it.
  Reference<css::text::XTextTable> first(factory->createInstance("com.sun.star.text.TextTable"), UNO_QUERY_THROW);
  first->initialize(1, 2);
  text->insertTextContent(at, Reference<css::text::XTextContent>(first, UNO_QUERY_THROW), false);
  Reference<css::text::XText>(first->getCellByName("A1"), UNO_QUERY_THROW)->setString("Lead cell");
  Reference<css::text::XText>(first->getCellByName("B1"), UNO_QUERY_THROW)->setString("Lead two");
  cursor->gotoEnd(false);
  text->insertString(at, "Before the break", false);
  text->insertControlCharacter(at, css::text::ControlCharacter::LINE_BREAK, false);
  text->insertString(at, "after the break", false);
  text->insertControlCharacter(at, css::text::ControlCharacter::PARAGRAPH_BREAK, false);
  Reference<css::text::XTextTable> second = table({{"A1", "Top left"}, {"B1", "Top right"}, {"A2", "Low left"}});
  // A table nested in the second table's last cell.
  Reference<css::text::XText> last(second->getCellByName("B2"), UNO_QUERY_THROW);
  Reference<css::text::XTextTable> inner(factory->createInstance("com.sun.star.text.TextTable"), UNO_QUERY_THROW);
  inner->initialize(1, 1);
  last->insertTextContent(last->getStart(), Reference<css::text::XTextContent>(inner, UNO_QUERY_THROW), false);
  Reference<css::text::XText>(inner->getCellByName("A1"), UNO_QUERY_THROW)->setString("Deep inside");
  cursor->gotoEnd(false);
  text->insertString(at, "Tail text", false);

  auto attached = host::libreoffice::Office::Attach(office_->pipe());
  ASSERT_TRUE(attached);
  ExpectPlaces(*attached, doc, Dir("tables"),
               {
                   {"a cell of the opening table", "Lead two", false},
                   {"the body after the opening table", "Before the break", false},
                   {"after a line break", "after the break", false, "\v"},
                   {"a cell of the second table", "Low left", false},
                   {"a cell of a nested table", "Deep inside", false},
                   {"after the tables", "Closing words", false},
                   {"a selection after a line break", "after the", true, "\v"},
               });
}

TEST_F(Attach, ShowsTheEmbeddedRunsResultAsANewDocumentAndLeavesTheSourceAlone) {
  Reference<css::text::XTextDocument> doc = BuildDocument(*office_);
  Reference<css::frame::XModel> model(doc, UNO_QUERY_THROW);
  const fs::path saved = Dir("saved"), exported = Dir("exported");
  office_->SaveAs(model, saved / "source.docx");
  // An edit after saving: the run sees it, and the document stays modified.
  PlaceView(doc, "Cell four", false);
  ViewCursor(doc)->setString("Unsaved ");
  Reference<css::util::XModifiable> modifiable(doc, UNO_QUERY_THROW);
  ASSERT_TRUE(modifiable->isModified());
  const std::string url = Str(model->getURL()), text = Str(doc->getText()->getString());
  auto undo = Reference<css::document::XUndoManagerSupplier>(doc, UNO_QUERY_THROW)->getUndoManager();
  const sal_Int32 undo_steps = undo->getAllUndoActionTitles().getLength();

  // The insertion point inside a cell, searching from it: the scope of --from-cursor --at.
  PlaceView(doc, "Cell three", false);
  const Ran r = RunMirabend({"--pipe", office_->pipe(), "--from-cursor"}, Dir("run"));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find(" Revisions found"), std::string::npos) << r.out;
  // The process ends at once, and what takes its memory apart afterwards ends with it.
  EXPECT_TRUE(r.left_nothing_running);

  // The source, as it was.
  EXPECT_EQ(Str(model->getURL()), url);
  EXPECT_TRUE(modifiable->isModified());
  EXPECT_EQ(Str(doc->getText()->getString()), text);
  EXPECT_EQ(undo->getAllUndoActionTitles().getLength(), undo_steps);
  Reference<css::awt::XWindow2> window(model->getCurrentController()->getFrame()->getContainerWindow(),
                                       UNO_QUERY_THROW);
  EXPECT_TRUE(window->isVisible());

  // The result: the active document, new, untitled, unmodified.
  Reference<css::frame::XModel> result(office_->desktop()->getCurrentComponent(), UNO_QUERY);
  ASSERT_TRUE(result.is());
  EXPECT_NE(result, model);
  EXPECT_EQ(Str(result->getURL()), "");
  EXPECT_FALSE(Reference<css::util::XModifiable>(result, UNO_QUERY_THROW)->isModified());
  office_->Export(result, exported / "attached.docx");

  // The embedded run on the same document (LibreOffice's export of it, with the unsaved edit),
  // from the same place, through the same way back into LibreOffice.
  const fs::path same = Dir("same");
  office_->Export(model, same / "source.docx");
  engine::ooxml::ReadResult read = engine::ooxml::ReadDocx((same / "source.docx").string());
  ASSERT_TRUE(read.ok());
  const std::u16string main = read.document->main.Text(0, read.document->main.Length());
  const auto at = main.find(u"Cell three");
  ASSERT_NE(at, std::u16string::npos);
  const fs::path embedded = Dir("embedded");
  const Ran e = RunMirabend({"--from-cursor", "--at", std::to_string(at), "-o", (embedded / "result.docx").string(),
                     (same / "source.docx").string()},
                    embedded);
  ASSERT_EQ(e.status, 0) << e.out << e.err;
  EXPECT_NE(e.out.find(" Revisions found"), std::string::npos) << e.out;
  auto shown = office_->Load(embedded / "result.docx", /*as_template=*/true);
  office_->Export(Reference<css::frame::XModel>(shown, UNO_QUERY_THROW), exported / "embedded.docx");

  const std::string got = StableDump(exported / "attached.docx", {saved, same});
  EXPECT_EQ(got, StableDump(exported / "embedded.docx", {saved, same}));
  EXPECT_NE(got.find("{folder}/source.docx"), std::string::npos) << got;  // the heading names the source
}

// Waits until the office's current component is another than `than`; null after a minute.
Reference<css::frame::XModel> NextCurrent(lotest::Soffice& office, const Reference<css::frame::XModel>& than) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < until) {
    Reference<css::frame::XModel> now(office.desktop()->getCurrentComponent(), UNO_QUERY);
    if (now.is() && now != than) return now;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return nullptr;
}

// The extension's command, dispatched in the document's frame as its menu entry does, starts the
// program, which attaches on the pipe the office listens on and shows the same result.
TEST_F(Attach, TheMenuCommandRunsTheSamePath) {
  ASSERT_EQ(extension_error_, "");
  Reference<css::text::XTextDocument> doc = BuildDocument(*office_);
  Reference<css::frame::XModel> model(doc, UNO_QUERY_THROW);
  PlaceView(doc, "Beta two", false);
  const fs::path exported = Dir("menu");

  const Ran r = RunMirabend({"--pipe", office_->pipe()}, Dir("menu-run"));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  Reference<css::frame::XModel> typed(office_->desktop()->getCurrentComponent(), UNO_QUERY_THROW);
  ASSERT_NE(typed, model);
  office_->Export(typed, exported / "typed.docx");
  Reference<css::util::XCloseable>(typed, UNO_QUERY_THROW)->close(true);
  model->getCurrentController()->getFrame()->activate();

  Reference<css::frame::XDispatchHelper> helper = css::frame::DispatchHelper::create(office_->context());
  Reference<css::frame::XDispatchProvider> frame(model->getCurrentController()->getFrame(), UNO_QUERY_THROW);
  helper->executeDispatch(frame, "org.mirabend:run", "", 0, {});
  Reference<css::frame::XModel> menu = NextCurrent(*office_, model);
  ASSERT_TRUE(menu.is()) << "no result appeared";
  EXPECT_EQ(Str(menu->getURL()), "");
  office_->Export(menu, exported / "menu.docx");
  EXPECT_EQ(StableDump(exported / "menu.docx", {}), StableDump(exported / "typed.docx", {}));
}

TEST(AttachOfficeKilled, DuringTheRunGivesAClearMessageAndExit2) {
  // Once the snapshot is being written the run has begun; once the result is, the office is
  // about to load it (on its main thread, which the run waits for): the office goes away then.
  for (const char* moment : {"snapshot.docx", "result.docx"}) {
    SCOPED_TRACE(moment);
    TempDir dir;
    lotest::Soffice office(dir.path() / "office", Pipe("killed"));
    ASSERT_TRUE(office.ok()) << office.error();
    BuildDocument(office);
    const fs::path tmp = dir.path() / "tmp", out = dir.path() / "out", err = dir.path() / "err";
    const pid_t pid = Start({"--pipe", office.pipe()}, tmp, out, err);
    ASSERT_GT(pid, 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool seen = false;
    while (!seen && std::chrono::steady_clock::now() < until) {
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(tmp, ec))
        if (fs::exists(e.path() / moment)) seen = true;
      if (!seen) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_TRUE(seen);
    office.Kill();
    const int status = Wait(pid, std::chrono::seconds(30));
    EXPECT_EQ(status, 2) << ReadFile(out) << ReadFile(err);
    EXPECT_NE(ReadFile(err).find("LibreOffice"), std::string::npos) << ReadFile(err);
    std::error_code ec;
    EXPECT_TRUE(fs::is_empty(tmp, ec));  // the private folder is gone
  }
}

}  // namespace
