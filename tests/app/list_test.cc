// mirabend --list: the revisions of the main text, as lines or JSON.

#include <gtest/gtest.h>

#include <sstream>

#include "app/list_command.h"
#include "engine/layout/document_layout.h"
#include "engine/model/testing/fixture.h"

namespace {

using app::FormatList;
using app::ListRevisions;
using engine::model::ParseFixture;

TEST(List, OneLinePerRevisionTabSeparated) {
  auto doc = ParseFixture("Hello [+Ann@2024-01-02T03:04:05:world] and [-Bob:this]¶[~Cy@2024-05-06:x]y¶");
  EXPECT_EQ(FormatList(ListRevisions(doc), false),
            "1\tinsertion\tAnn\t2024-01-02T03:04:05\t-\t6\t11\tworld\n"
            "2\tdeletion\tBob\t\t-\t16\t20\tthis\n"
            "3\tformat\tCy\t2024-05-06T00:00:00\t-\t21\t22\tx\n");
}

TEST(List, AdjacentRunsOfOneRevisionAreOne_DifferentDatesAreTwo) {
  auto doc = ParseFixture("[+Ann@2024-01-01:a][*[+Ann@2024-01-01:b]][+Ann@2024-01-02:c]¶");
  auto list = ListRevisions(doc);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].text, "ab");
  EXPECT_EQ(list[1].text, "c");
}

TEST(List, MarksShownAsGlyphsAndTextCutAt80) {
  auto doc = ParseFixture("[+Ann:a→b¶c↵d¶][T[-Bob:x¤¦]]" "[+Eve:" + std::string(100, 'z') + "]¶");
  auto list = ListRevisions(doc);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].text, "a→b¶c↵d¶");
  EXPECT_EQ(list[1].text, "x¤¦");
  EXPECT_EQ(list[2].text, std::string(79, 'z') + "…");
  EXPECT_EQ(list[2].end - list[2].start, 100);
}

TEST(List, PagesComeFromTheLayout) {
  // Five characters to a line, two lines to a page: "aaaa¶" "bbbb¶" | "cccc¶" ...
  auto doc = ParseFixture("[+A:a]aaa¶bbbb¶cc[-B:cc]¶dddd¶e[+A:e]ee¶");
  auto layout = engine::layout::MakeFixedMetricLayout(5, 2);
  layout->Rebuild(doc);
  auto list = ListRevisions(doc, layout.get());
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].page, 1);
  EXPECT_EQ(list[1].page, 2);
  EXPECT_EQ(list[2].page, 3);
  EXPECT_EQ(FormatList(list, false).substr(0, 17), "1\tinsertion\tA\t\t1\t");
}

TEST(List, FieldsThatWouldBreakTheFormatAreEscaped) {
  auto doc = ParseFixture("[+A\"n:q\\\\]¶");
  std::string json = FormatList(ListRevisions(doc), true);
  EXPECT_EQ(json,
            "[\n {\"index\": 1, \"kind\": \"insertion\", \"author\": \"A\\\"n\", \"date\": \"\", \"page\": null, "
            "\"start\": 0, \"end\": 2, \"text\": \"q\\\\\"}\n]\n");
  EXPECT_EQ(FormatList({}, true), "[]\n");
  EXPECT_EQ(FormatList({}, false), "");
}

TEST(List, UnreadableFileIsOneLineAndStatusTwo) {
  std::ostringstream out, err;
  EXPECT_EQ(app::RunList("/nonexistent/x.docx", false, false, out, err), 2);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "mirabend: /nonexistent/x.docx: No such file or directory\n");
}

}  // namespace
