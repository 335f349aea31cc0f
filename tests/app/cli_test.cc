// The mirabend binary: --list on real files, bad input, --help and --version.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "support/command.h"
#include "support/corpus.h"

namespace {

using test_support::Quote;

struct Result {
  int status = -1;
  std::string out, err;
};

// The shell reads args, so callers quote paths themselves and may add a redirection such as "
// >file", which leaves out empty. Standard error goes through a file to keep it apart from
// standard output.
Result Mirabend(const std::string& args) {
  // One file per call: ctest runs the cases of this suite side by side.
  std::string err_file = testing::TempDir() + "/mirabend_err_" + std::to_string(getpid()) + ".txt";
  std::string cmd = std::string(MIRABEND_BINARY_DIR) + "/src/app/mirabend " + args + " 2>" + Quote(err_file);
  test_support::CommandResult run = test_support::RunCommand(cmd);
  Result r{run.status, run.out, ""};
  std::ifstream e(err_file);
  r.err.assign(std::istreambuf_iterator<char>(e), {});
  std::remove(err_file.c_str());
  return r;
}

std::string Corpus(const std::string& f) { return Quote(test_support::CorpusPath(f)); }

TEST(Cli, ListsTheRevisionsOfACorpusDocument) {
  Result r = Mirabend("--list " + Corpus("pandoc/track_changes_deletion.docx"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The fields are index, kind, author, date, page, start, end, text, story and detail. The end is
  // exclusive: 21 to 43 are the 22 characters of "n excessively modified". The detail is empty
  // here, so the line ends in a tab.
  EXPECT_EQ(r.out, "1\tdeletion\teng-dept\t2014-06-25T10:42:00Z\t1\t21\t43\tn excessively modified\tmain\t\n");
  Result j = Mirabend("--list --json " + Corpus("pandoc/track_changes_deletion.docx"));
  EXPECT_EQ(j.status, 0);
  // rfind with position 0 can match only at the very start, so this tests a prefix.
  EXPECT_EQ(j.out.rfind("{\"revisions\": [\n {\"index\": 1, \"kind\": \"deletion\"", 0), 0u) << j.out;
}

// A document with changes in its header, footer, footnotes and endnotes, and comments.
const char kStories[] = "Open-XML-SDK/Comment042.docx";

// --list --csv as Python's csv module reads it: the header row, then one row per line of the
// tab-separated listing with the same fields.
TEST(Cli, CsvReadsBackWithPythonsCsvModule) {
  Result lines = Mirabend(std::string("--list --full ") + Corpus(kStories));
  ASSERT_EQ(lines.status, 0) << lines.err;
  // The script below opens the file with newline='' so that the csv module itself handles line
  // breaks inside fields, and with strict=True so that malformed quoting is an error. It writes an
  // empty page as "-", as the tab-separated listing does, and drops the eleventh field, the
  // context.
  const std::string csv_file = testing::TempDir() + "/list_" + std::to_string(getpid()) + ".csv";
  Result csv = Mirabend(std::string("--list --full --csv ") + Corpus(kStories) + " >" + Quote(csv_file));
  ASSERT_EQ(csv.status, 0) << csv.err;
  // Each row back as the tab-separated line (context left out), and the header.
  test_support::CommandResult py = test_support::RunCommand(
      "python3 -c " +
      Quote("import csv, sys\n"
            "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8'), strict=True))\n"
            "print(','.join(rows[0]))\n"
            "for r in rows[1:]:\n"
            "    assert len(r) == 11, r\n"
            "    r[4] = r[4] or '-'\n"
            "    print('\\t'.join(r[:10]))\n") +
      " " + Quote(csv_file));
  std::remove(csv_file.c_str());
  // A failed assert or a parse error in the script ends Python with a non-zero status and is
  // caught here.
  ASSERT_EQ(py.status, 0) << py.out;
  // The whole output is compared, so the order of the rows must agree as well as their fields.
  EXPECT_EQ(py.out, "index,kind,author,date,page,start,end,text,story,detail,context\n" + lines.out);
  // Makes sure the document really has a change in each of these stories; otherwise the comparison
  // above would pass without covering them.
  for (const char* story : {"\tmain\t", "\tfootnote 1\t", "\tendnote 1\t", "\theader\t", "\tfooter\t", "\tcomments\t"})
    EXPECT_NE(lines.out.find(story), std::string::npos) << story << " missing:\n" << lines.out;
}

// The changes of a header and a footer are listed with the first page each stands on.
TEST(Cli, HeaderAndFooterChangesHaveTheirPage) {
  Result r = Mirabend(std::string("--list ") + Corpus(kStories));
  ASSERT_EQ(r.status, 0) << r.err;
  // The pilcrows stand for paragraph marks and count as one character each: 12 letters and 3 marks
  // fill 9 to 24.
  EXPECT_NE(r.out.find("\tinsertion\tArman Aghaei\t2011-05-05T15:20:00Z\t1\t9\t24\tsadfasdfsadf¶¶¶\theader\t"),
            std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\tformat\tArman Aghaei\t2011-05-05T15:32:00Z\t1\t317\t723\t"), std::string::npos) << r.out;
}

// --list --json as jq reads it: the counts agree with the changes listed, per kind and author.
TEST(Cli, JsonReadsBackWithJq) {
  // Already quoted for the shell, as it goes into the command lines below unchanged.
  const std::string json = Quote(testing::TempDir() + "/list_" + std::to_string(getpid()) + ".json");
  ASSERT_EQ(Mirabend(std::string("--list --json ") + Corpus(kStories) + " >" + json).status, 0);
  // jq ends each result with a line break, hence the "\n" in the expected strings.
  auto jq = [&](const std::string& program) {
    test_support::CommandResult r = test_support::RunCommand("jq -r " + Quote(program) + " " + json);
    EXPECT_EQ(r.status, 0) << program;
    return r.out;
  };
  EXPECT_EQ(jq(".counts.total == (.revisions | length)"), "true\n");
  // Each group becomes an object such as {"insertion": 2}, and add merges them into one, say
  // {"comment": 1, "insertion": 2}. The order of the keys does not matter, but a kind listed in
  // the counts with 0 would make the two differ.
  EXPECT_EQ(jq(". as $d | [$d.revisions | group_by(.kind)[] | {(.[0].kind): length}] | add == $d.counts.kinds"),
            "true\n");
  EXPECT_EQ(jq(". as $d | [$d.revisions | group_by(.author)[] | {(.[0].author): length}] | add == $d.counts.authors"),
            "true\n");
  // index gives the position of the first match, or null when there is none: at least one comment
  // must have exactly "test" as its detail.
  EXPECT_EQ(jq("[.revisions[] | select(.kind == \"comment\") | .detail] | index(\"test\") != null"), "true\n");
  // unique also sorts, so the stories come in alphabetical order, not in document order.
  EXPECT_EQ(jq("[.revisions[] | .story] | unique | join(\",\")"), "comments,endnote 1,footer,footnote 1,header,main,text box 1,text box 2\n");
  // std::remove takes the bare path, so the quote at each end is cut off.
  std::remove(json.substr(1, json.size() - 2).c_str());
}

TEST(Cli, FiltersKeepWhatTheyNameAndBadDatesAreRefused) {
  Result all = Mirabend(std::string("--list ") + Corpus(kStories));
  Result comments = Mirabend(std::string("--list --kind comment ") + Corpus(kStories));
  ASSERT_EQ(comments.status, 0) << comments.err;
  int n = 0;
  // The tab after "comment" keeps the story name "comments" from being counted.
  for (std::size_t at = 0; (at = comments.out.find("\tcomment\t", at)) != std::string::npos; ++at) ++n;
  EXPECT_EQ(n, 3);
  // As many lines as matches, so the filter let nothing but comments through.
  EXPECT_EQ(std::count(comments.out.begin(), comments.out.end(), '\n'), 3);
  // A repeated --kind widens the choice to either kind, while --since narrows it further.
  Result late = Mirabend(std::string("--list --since 2011-05-05T15:30 --kind insertion --kind deletion ") + Corpus(kStories));
  EXPECT_EQ(late.status, 0);
  // Three in the main text, one in the endnote, one in each of the two text boxes.
  EXPECT_EQ(std::count(late.out.begin(), late.out.end(), '\n'), 6) << late.out;
  EXPECT_NE(late.out.find("\ttext box 2\t"), std::string::npos) << late.out;
  Result none = Mirabend(std::string("--list --author Nobody ") + Corpus(kStories));
  // No match prints nothing at all, not even a header.
  EXPECT_EQ(none.out, "");
  Result bad = Mirabend(std::string("--list --since 5.5.2011 ") + Corpus(kStories));
  // A date in another form is an error with status 2, not a filter that quietly matches nothing.
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("expected an ISO date"), std::string::npos) << bad.err;
  EXPECT_GT(all.out.size(), comments.out.size());
}

TEST(Cli, MovesAreListedAsPairedHalves) {
  Result r = Mirabend("--list --kind move " + Corpus("pandoc/track_changes_move.docx"));
  ASSERT_EQ(r.status, 0) << r.err;
  // "move" selects both halves. Each spans the same 29 characters of text, 20 to 49 and 76 to 105,
  // and the shared name in the detail field pairs them.
  EXPECT_EQ(r.out,
            "1\tmove-to\tJesse Rosenthal\t2016-04-16T08:20:00Z\t1\t20\t49\tHere is the text to be moved.\tmain\tmove322414172\n"
            "2\tmove-from\tJesse Rosenthal\t2016-04-16T08:20:00Z\t1\t76\t105\tHere is the text to be moved.\tmain\tmove322414172\n");
}

// A deletion by one author over insertions by two others.
const char kNested[] = "Aspose.Words-for-.NET/ShowRevisionBalloons.docx";

// A run with filters: the final message counts the revisions kept; the note of a deletion over
// others' insertions is followed by theirs.
TEST(Cli, ARunHandlesWhatTheFiltersKeep) {
  const std::string dir = testing::TempDir() + "/filters_" + std::to_string(getpid());
  test_support::RunCommand("mkdir -p " + Quote(dir));
  // The insertions lie under the deletion and are not counted on their own, so a filter for their
  // kind or for one of their authors finds 0. Giving the same day as --since and --until keeps the
  // deletion, so both ends are included; starting a day later drops it.
  struct Case {
    const char* args;
    const char* message;
  } cases[] = {
      {"", "1 Revisions found"},
      {"--kind deletion", "1 Revisions found"},
      {"--kind insertion", "0 Revisions found"},
      {"--author test1", "0 Revisions found"},
      {"--since 2016-07-21 --until 2016-07-21", "1 Revisions found"},
      {"--since 2016-07-22", "0 Revisions found"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case writes its own file; r0, the run without filters, is the one examined below.
    const std::string out = dir + "/r" + std::to_string(n++) + ".docx";
    Result r = Mirabend(std::string("--batch --no-open ") + c.args + " -o " + Quote(out) + " " + Corpus(kNested));
    EXPECT_EQ(r.status, 0) << c.args << ": " << r.err;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << ":\n" << r.out;
  }
  // unzip -p writes a single part of the package to standard output.
  test_support::CommandResult xml = test_support::RunCommand("unzip -p " + Quote(dir + "/r0.docx") + " word/document.xml");
  EXPECT_NE(xml.out.find("   test1   "), std::string::npos) << "the covered insertion's note";
  EXPECT_NE(xml.out.find("   test2   "), std::string::npos) << "the covered insertion's note";
  EXPECT_NE(xml.out.find("w:author=\"test1\""), std::string::npos) << "the insertion's mark in the copied text";
  test_support::RunCommand("rm -rf " + Quote(dir));
}

// Comments stay real comments in the result; with --comments each also follows its element,
// once, in a form of its own.
TEST(Cli, CommentsAreKeptAndWithTheOptionShownAfterTheirElement) {
  const std::string dir = testing::TempDir() + "/comments_" + std::to_string(getpid());
  test_support::RunCommand("mkdir -p " + Quote(dir));
  // The same document is run without and with --comments: the real comments must be there both
  // times, the visible ones only the second time.
  for (bool shown : {false, true}) {
    const std::string out = dir + (shown ? "/shown.docx" : "/kept.docx");
    Result r = Mirabend(std::string("--batch --no-open ") + (shown ? "--comments " : "") + "-o " + Quote(out) + " " +
                        Corpus(kStories));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string xml = test_support::RunCommand("unzip -p " + Quote(out) + " word/document.xml").out;
    const std::string comments = test_support::RunCommand("unzip -p " + Quote(out) + " word/comments.xml").out;
    // A comment needs both halves under the same id: the reference in the document and the comment
    // itself in comments.xml. The second search also expects w:author directly after w:id.
    for (const char* id : {"31", "35", "36"}) {
      EXPECT_NE(xml.find(std::string("<w:commentReference w:id=\"") + id + "\"/>"), std::string::npos) << id;
      EXPECT_NE(comments.find(std::string("<w:comment w:id=\"") + id + "\" w:author=\"Arman Aghaei\""), std::string::npos)
          << id;
    }
    std::size_t n = 0;
    for (std::size_t at = 0; (at = xml.find(">Comment (Arman Aghaei, ", at)) != std::string::npos; ++at) ++n;
    // One visible comment for each of the three ids above; a repeated one would raise the count.
    EXPECT_EQ(n, shown ? 3u : 0u) << shown;
    if (shown) {
      EXPECT_NE(xml.find("): test</w:t>"), std::string::npos) << "the comment's own text";
    }
  }
  test_support::RunCommand("rm -rf " + Quote(dir));
}

TEST(Cli, BadInputIsOneLineOnStandardErrorAndStatusTwo) {
  // The spaces in the name check that the path arrives whole and is repeated unchanged in the
  // message.
  std::string path = testing::TempDir() + "/not a docx " + std::to_string(getpid()) + ".docx";
  // The unnamed stream closes at the end of this statement, so the text is on disk before the
  // program reads it.
  std::ofstream(path) << "plain text";
  Result r = Mirabend("--list '" + path + "'");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  // Compared in full, so any further line on standard error would fail the test.
  EXPECT_EQ(r.err, "mirabend: " + path + ": not a zip file (a .docx is a zip package)\n");
}

TEST(Cli, VerboseReportsWhatWasPassedOver) {
  Result quiet = Mirabend("--list " + Corpus("Open-XML-SDK/Strict01.docx"));
  Result verbose = Mirabend("--list --verbose " + Corpus("Open-XML-SDK/Strict01.docx"));
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(verbose.status, 0);
  // --verbose must leave the listing on standard output unchanged, so that whatever reads it is
  // not affected.
  EXPECT_EQ(quiet.out, verbose.out);
  EXPECT_EQ(quiet.err, "");
}

TEST(Cli, HelpDocumentsTheListFormat_VersionNamesTheProgram) {
  Result help = Mirabend("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Fields: index, kind (insertion,"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("kind (insertion, deletion, format, move-from, move-to, comment), author, date"),
            std::string::npos)
      << help.out;
  EXPECT_NE(help.out.find("endnote N, comments, text box N)"), std::string::npos) << help.out;
  Result version = Mirabend("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "mirabend 1.0.0\n");
  Result bad = Mirabend("--no-such-option");
  // An unknown option ends with the same status as an unreadable file or a bad date.
  EXPECT_EQ(bad.status, 2);
}

}  // namespace
