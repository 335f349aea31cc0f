// Text boxes read as stories of their own beside their shape's XML: each w:txbxContent of a
// DrawingML or VML shape once (a DrawingML shape with its VML fallback gives one), with its
// revisions, in document order; the shape written back as it was read.

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "docx_builder.h"
#include "engine/model/text.h"
#include "engine/ooxml/docx_reader.h"
#include "engine/ooxml/docx_writer.h"
#include "support/corpus.h"

namespace {

using namespace engine;

// The text boxes of the main text's shapes, in order, as "text|revisions".
std::vector<std::string> Boxes(const model::Document& doc) {
  std::vector<std::string> out;
  doc.main.ForEachRun(0, doc.main.Length(), [&](model::Pos, std::u16string_view, const model::Attributes& a) {
    if (!a.object) return;
    for (const auto& box : a.object->text_boxes.stories) {
      std::string text = model::Utf16ToUtf8(box->Text(0, box->Length()));
      for (model::Span span : box->RevisionsOverlapping(0, box->Length()))
        text += "|" + model::Utf16ToUtf8(box->Text(span.start, span.end));
      out.push_back(text);
    }
  });
  return out;
}

// Every w:txbxContent of a part, serialised, in document order.
std::vector<std::string> TextBoxXml(const std::string& part) {
  pugi::xml_document xml;
  EXPECT_TRUE(xml.load_buffer(part.data(), part.size()));
  std::vector<std::string> out;
  for (pugi::xpath_node n : xml.select_nodes("//w:txbxContent")) {
    std::ostringstream s;
    n.node().print(s, "", pugi::format_raw);
    out.push_back(s.str());
  }
  return out;
}

TEST(TextBoxes, CorpusDocumentsGiveEachBoxOnceWithItsRevisions) {
  struct Case {
    const char* file;
    std::vector<std::string> boxes;
  } cases[] = {
      // One DrawingML shape with its VML fallback: one box, an insertion and a formatting change.
      {"Open-Xml-PowerTools/WC066-Textbox-Before-Ins-Mod.docx", {"This is a test.\r|This is a test.|\r"}},
  };
  for (const Case& c : cases) {
    auto r = ooxml::ReadDocx(test_support::CorpusPath(c.file));
    ASSERT_TRUE(r.ok()) << c.file;
    EXPECT_EQ(Boxes(*r.document), c.boxes) << c.file;
  }
}

// The shapes are written back as read: their text boxes' XML is the source's, byte for byte.
TEST(TextBoxes, ShapesAreWrittenBackAsRead) {
  for (const char* file : {"Open-Xml-PowerTools/WC066-Textbox-Before-Ins-Mod.docx", "Open-XML-SDK/Comment042.docx"}) {
    auto r = ooxml::ReadDocx(test_support::CorpusPath(file));
    ASSERT_TRUE(r.ok()) << file;
    auto parts = ooxml::BuildDocxParts(*r.document);
    const std::string* main = parts.Find("word/document.xml");
    ASSERT_NE(main, nullptr);
    const std::vector<std::string> written = TextBoxXml(*main);
    EXPECT_FALSE(written.empty()) << file;
    auto again = ooxml::ReadDocxBytes(ooxml::WriteDocxBytes(*r.document), "again.docx");
    ASSERT_TRUE(again.ok()) << file;
    EXPECT_EQ(TextBoxXml(*ooxml::BuildDocxParts(*again.document).Find("word/document.xml")), written) << file;
    EXPECT_EQ(Boxes(*again.document), Boxes(*r.document)) << file;
  }
}

// The forms a shape's text box comes in, built inline.
TEST(TextBoxes, EachFormOnceInDocumentOrder) {
  const std::string box = [] {
    return std::string("<w:txbxContent><w:p><w:r><w:t>In </w:t></w:r><w:ins w:id=\"1\" w:author=\"Ann\" "
                       "w:date=\"2024-01-01T00:00:00Z\"><w:r><w:t>box</w:t></w:r></w:ins></w:p></w:txbxContent>");
  }();
  auto boxed = [&](const std::string& word) {
    std::string b = box;
    b.replace(b.find("box</w:t>"), 3, word);
    return b;
  };
  const std::string vml = "<w:pict><v:shape style=\"width:100pt;height:50pt\"><v:textbox>" + boxed("vml") +
                          "</v:textbox></v:shape></w:pict>";
  const std::string drawing = "<w:drawing><wp:inline><wp:extent cx=\"914400\" cy=\"457200\"/><a:graphic><a:graphicData>"
                              "<wps:wsp><wps:txbx>" + boxed("dml") + "</wps:txbx></wps:wsp></a:graphicData></a:graphic>"
                              "</wp:inline></w:drawing>";
  const std::string both = "<mc:AlternateContent><mc:Choice Requires=\"wps\">" + drawing + "</mc:Choice><mc:Fallback>" +
                           vml + "</mc:Fallback></mc:AlternateContent>";
  // A group of two boxes in one shape, and a box inside a box (the inner one its box's).
  const std::string group = "<w:pict><v:group><v:shape><v:textbox>" + boxed("one") + "</v:textbox></v:shape><v:shape>"
                            "<v:textbox>" + boxed("two") + "</v:textbox></v:shape></v:group></w:pict>";
  std::string nested = boxed("outer");
  nested.insert(nested.find("</w:p>"), "<w:r>" + vml + "</w:r>");
  const std::string body = "<w:p><w:r>" + both + "</w:r><w:r><w:t>Text</w:t></w:r><w:r>" + vml + "</w:r></w:p><w:p><w:r>" +
                           group + "</w:r><w:r><w:pict><v:shape><v:textbox>" + nested +
                           "</v:textbox></v:shape></w:pict></w:r></w:p>";
  auto parts = test_docx::Parts(body);
  std::string& main = parts["word/document.xml"];
  main.replace(main.find("<w:document ") + 12, 0,
               "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
               "xmlns:v=\"urn:schemas-microsoft-com:vml\" "
               "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
               "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
               "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\" ");
  auto r = ooxml::ReadDocxBytes(test_docx::Zip(parts), "boxes.docx");
  ASSERT_TRUE(r.ok()) << (r.error ? r.error->ToString() : "");
  EXPECT_EQ(Boxes(*r.document), (std::vector<std::string>{"In dml\r|dml", "In vml\r|vml", "In one\r|one", "In two\r|two",
                                                          "In outer\x01\r|outer"}));
  // The inner box is its outer box's shape's own.
  const auto& outer = r.document->main.AttrsAt(r.document->main.Length() - 2)->object->text_boxes.stories.at(0);
  ASSERT_NE(outer->AttrsAt(outer->Length() - 2)->object, nullptr);
  EXPECT_EQ(outer->AttrsAt(outer->Length() - 2)->object->text_boxes.stories.size(), 1u);
}

// Boxes inside boxes are read eight deep; those further in stay in their shape's XML, with a
// diagnostic.
TEST(TextBoxes, NestingBeyondEightIsKeptUnread) {
  std::string body = "<w:p><w:r><w:t>core</w:t></w:r></w:p>";
  for (int i = 0; i < 12; ++i)
    body = "<w:p><w:r><w:pict><v:shape><v:textbox><w:txbxContent>" + body +
           "</w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p>";
  auto parts = test_docx::Parts(body);
  std::string& main = parts["word/document.xml"];
  main.replace(main.find("<w:document ") + 12, 0, "xmlns:v=\"urn:schemas-microsoft-com:vml\" ");
  auto r = ooxml::ReadDocxBytes(test_docx::Zip(parts), "deep.docx");
  ASSERT_TRUE(r.ok()) << (r.error ? r.error->ToString() : "");
  int depth = 0;
  const model::Story* story = &r.document->main;
  while (story->Length() > 0 && story->AttrsAt(0)->object && !story->AttrsAt(0)->object->text_boxes.stories.empty()) {
    story = story->AttrsAt(0)->object->text_boxes.stories[0].get();
    ++depth;
  }
  EXPECT_EQ(depth, 8);
  ASSERT_NE(story->AttrsAt(0)->object, nullptr);  // the ninth shape, its boxes unread
  EXPECT_NE(story->AttrsAt(0)->object->xml.find("core"), std::string::npos);
  bool noted = false;
  for (const auto& d : r.diagnostics) noted = noted || d.message == "text boxes nested deeper than 8 levels kept unread";
  EXPECT_TRUE(noted);
}

}  // namespace
