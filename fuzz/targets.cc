/*
 * Turns one fuzz input into a document and checks what the reader, writer, layout or whole tool
 * makes of it, reporting the first broken rule as text. Input is read under size limits, after
 * being wrapped into a small zip when it is not already in a readable form. A rejected input
 * counts as a pass, because refusing bad bytes is a proper outcome. The .docx targets share one
 * reading step, and the structural check of a story serves the read, write and run targets. State
 * is built afresh in each call, so an input gives its result independently of earlier ones.
 */
#include "targets.h"

#include <zip.h>

#include <algorithm>
#include <ctime>
#include <initializer_list>
#include <utility>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "engine/layout/document_layout.h"
#include "engine/model/document.h"
#include "engine/odf/odf_reader.h"
#include "engine/odf/odf_writer.h"
#include "engine/ooxml/docx_reader.h"
#include "engine/ooxml/docx_writer.h"
#include "host/embedded/embedded_host.h"
#include "run/main.h"
#include "ui/scripted_user.h"

namespace fuzz {

namespace {

using namespace engine::model;

// Declares the content type of the main part only. Users take sizeof minus one, so that the
// terminating NUL does not end up inside the XML.
const char kTypes[] =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";

// A stored (uncompressed) zip of `parts`, in order.
std::string StoredZip(std::initializer_list<std::pair<std::string_view, std::string_view>> parts) {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
  // Opening the archive hands a reference on the source to libzip, which zip_close gives up. This
  // extra reference keeps the buffer alive so the finished bytes can be read afterwards; the
  // zip_source_free at the end drops it.
  zip_source_keep(src);
  zip_t* z = zip_open_from_source(src, ZIP_TRUNCATE, &err);
  std::string out;
  if (z) {
    for (const auto& [name, bytes] : parts) {
      // The name is copied into a std::string because a string_view need not be NUL-terminated.
      // The final 0 leaves ownership of the bytes with the caller; libzip reads them only at
      // zip_close, so they must live until then.
      const zip_int64_t i = zip_file_add(z, std::string(name).c_str(), zip_source_buffer(z, bytes.data(), bytes.size(), 0), 0);
      if (i >= 0) zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0);
    }
    // The archive is written into src here, so reading it back has to come after this call.
    zip_close(z);
    if (zip_source_open(src) == 0) {
      char buf[65536];
      zip_int64_t n;
      while ((n = zip_source_read(src, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
      zip_source_close(src);
    }
  }
  zip_source_free(src);
  zip_error_fini(&err);
  return out;
}

// A package holding `main` as word/document.xml.
std::string Wrap(std::string_view main) {
  return StoredZip({{"[Content_Types].xml", std::string_view(kTypes, sizeof kTypes - 1)}, {"word/document.xml", main}});
}

// An OpenDocument package holding `content` as content.xml.
std::string WrapOdt(std::string_view content) {
  // OpenDocument packages put the mimetype entry first and uncompressed, which the order of this
  // list and the stored method provide.
  return StoredZip({{"mimetype", "application/vnd.oasis.opendocument.text"}, {"content.xml", content}});
}

// Gives nullopt when the reader refuses the input. The caps are 64 MiB unpacked in total and 32
// MiB for one part.
std::optional<Document> Read(std::string_view input) {
  engine::ooxml::ReadLimits limits;
  limits.max_total_uncompressed = 64 << 20;
  limits.max_part = 32 << 20;
  limits.piece_bytes = 4096;  // small pieces, so that the piecewise path is fuzzed too
  // substr stops at the end of the input, so an empty or one-byte input is simply wrapped.
  const std::string package = input.substr(0, 2) == "PK" ? std::string(input) : Wrap(input);
  auto result = engine::ooxml::ReadDocxBytes(package, "fuzz.docx", limits);
  if (!result.ok()) return std::nullopt;
  return std::move(*result.document);
}

// Returns the first broken rule, or "" if all hold. The emptiness test must come first, since
// Length() - 1 is no position in an empty story. The revision query at the end is run only to
// exercise it over the whole story; its result is dropped.
std::string CheckStory(const Story& story) {
  if (story.Empty() || story.CharAt(story.Length() - 1) != kParagraphMark) return "no final paragraph mark";
  if (std::string broken = story.CheckInvariants(); !broken.empty()) return broken;
  for (Pos p = 0; p < story.Length(); ++p) {
    const char16_t c = story.CharAt(p);
    const Attributes& a = *story.AttrsAt(p);
    if (!a.props) return "a character without paragraph properties at " + std::to_string(p);
    // Comparing with != tests both directions: a mark character lacking mark data fails, and so
    // does an ordinary character that carries some. The object and note tests work alike.
    if ((c == kParagraphMark || c == kCellOrRowMark) != bool(a.mark)) return "a mark without its data at " + std::to_string(p);
    if ((c == kObjectChar) != bool(a.object)) return "an object without its data at " + std::to_string(p);
    if ((c == kNoteReference) != bool(a.note)) return "a note reference without its note at " + std::to_string(p);
  }
  (void)story.RevisionsOverlapping(0, story.Length());
  return "";
}

std::u16string TextOf(const Story& story) {
  std::u16string text;
  text.reserve(static_cast<std::size_t>(story.Length()));
  for (Pos p = 0; p < story.Length(); ++p) text += story.CharAt(p);
  return text;
}

// One run of the tool on `doc` with the scripted user's `answers`; the result's checks.
std::string RunOnce(const Document& doc, const ui::ScriptedAnswers& answers) {
  host::embedded::HostOptions options;
  options.layout = [] { return engine::layout::MakeTextLayout(); };
  // Both clocks are fixed, so that a replayed input does not depend on the time of day.
  options.clock = [] { return DateTime{}; };
  host::embedded::EmbeddedHost wp(options);
  wp.Open(doc, "/fuzz/fuzz.docx");
  std::tm now{};
  // tm_year counts from 1900 and tm_mon stays 0, so this is 1 January 2026. tm_mday is set because
  // its zero value is not a day of the month.
  now.tm_year = 126;
  now.tm_mday = 1;
  ui::ManualClock clock(now);
  ui::ScriptedUser user(answers);
  run::Main(wp.Objects(), user, clock);
  // Only the check is inside the try: an exception thrown by run::Main is not swallowed here.
  try {
    return CheckStory(wp.ActiveModel().main);
  } catch (const std::exception&) {
    return "";  // no document open: nothing to check
  }
}

}  // namespace

std::string ReadTarget(std::string_view input) {
  const std::optional<Document> doc = Read(input);
  return doc ? CheckStory(doc->main) : "";
}

std::string OdfReadTarget(std::string_view input) {
  engine::odf::ReadLimits limits;
  limits.max_total_uncompressed = 64 << 20;
  limits.max_part = 32 << 20;
  const bool direct = input.substr(0, 2) == "PK" || engine::odf::LooksLikeOdf(input);
  const std::string bytes = direct ? std::string(input) : WrapOdt(input);
  auto result = engine::odf::ReadOdfBytes(bytes, "fuzz.odt", limits);
  if (!result.ok()) return result.error ? "" : "neither a document nor an error";
  const Document& doc = *result.document;
  if (std::string broken = CheckStory(doc.main); !broken.empty()) return broken;
  for (const auto* notes : {&doc.footnotes, &doc.endnotes})
    for (const auto& [id, story] : *notes)
      if (std::string broken = CheckStory(story); !broken.empty()) return "note " + std::to_string(id) + ": " + broken;
  // The round trip runs only on a document whose main story and notes passed the check, so a
  // failure from here on points at writing or rereading.
  auto back = engine::odf::ReadOdfBytes(engine::odf::WriteOdtBytes(doc), "back.odt", limits);
  if (!back.ok()) return "our .odt of it does not read: " + (back.error ? back.error->ToString() : std::string());
  if (back.document->main.Text(0, back.document->main.Length()) != doc.main.Text(0, doc.main.Length()))
    return "our .odt of it reads back with another text";
  return "";
}

std::string LayoutTarget(std::string_view input) {
  const std::optional<Document> doc = Read(input);
  if (!doc) return "";
  auto layout = engine::layout::MakeTextLayout();
  layout->Rebuild(*doc);
  const std::int32_t pages = layout->PageCount();
  if (pages < 1) return "no page";
  const Story& story = doc->main;
  const Pos length = story.Length();
  // The mark that ends each position's paragraph (or cell, or row).
  std::vector<const MarkProps*> mark_of(static_cast<std::size_t>(length), nullptr);
  // Walking backwards lets each position pick up the nearest mark at or after it: with marks at 2
  // and 4, positions 0 to 2 get the first and 3 to 4 the second. Positions behind the last mark
  // would keep null, which counts as depth 0 below.
  const MarkProps* next_mark = nullptr;
  for (Pos p = length - 1; p >= 0; --p) {
    if (const auto& m = story.AttrsAt(p)->mark) next_mark = m.get();
    mark_of[static_cast<std::size_t>(p)] = next_mark;
  }
  // Pages never go down along the story, but for the cells of a row that breaks across pages:
  // each cell begins on the row's first page, its text goes on in order, and the row's end
  // stands on the last page any cell reached.
  std::int32_t last_page = 1;  // outside rows: the highest page so far
  // Example: a row starts on page 2 and its first cell runs on to page 3, so row_first is 2 and
  // row_last 3. The second cell may go back to page 2, but the row's end mark must be on page 3,
  // which then becomes last_page.
  bool in_row = false, cell_start = false;
  std::int32_t row_first = 0, row_last = 0, cell_last = 0;
  Pos last_line = 0;
  for (Pos p = 0; p < length; ++p) {
    const std::int32_t page = layout->PageOf(p);
    if (page < 1 || page > pages) return "page " + std::to_string(page) + " out of range at " + std::to_string(p);
    const MarkProps* mark = mark_of[static_cast<std::size_t>(p)];
    const int depth = mark ? mark->table_depth : 0;
    const std::string where = " at " + std::to_string(p);
    if (depth == 0) {
      if (in_row) {  // a row without its end mark: what follows it comes after all of it
        in_row = false;
        last_page = row_last;
      }
      if (page < last_page) return "page " + std::to_string(page) + where;
      last_page = page;
    } else {
      if (!in_row) {
        if (page < last_page) return "page " + std::to_string(page) + " at the start of a row" + where;
        in_row = cell_start = true;
        row_first = row_last = page;
      }
      // Order inside a cell is checked for its depth 1 text only. Deeper positions, in nested
      // tables, just may not precede row_first, and they leave cell_start set until the cell's
      // first depth 1 position.
      if (depth == 1 && cell_start) {
        if (page < row_first) return "page " + std::to_string(page) + " before its row's first page" + where;
        cell_last = page;
        cell_start = false;
      } else if (depth == 1 && page < cell_last) {
        return "page " + std::to_string(page) + " inside a cell" + where;
      } else if (page < row_first) {
        return "page " + std::to_string(page) + " before its row's first page" + where;
      }
      if (depth == 1) cell_last = std::max(cell_last, page);
      row_last = std::max(row_last, page);
      const auto& own = story.AttrsAt(p)->mark;
      // Set after the page checks, because a cell's mark still belongs to the cell it ends.
      if (own && own->table_depth == 1 && own->kind == MarkKind::Cell) cell_start = true;
      if (own && own->table_depth == 1 && own->kind == MarkKind::Row) {
        // row_last already includes this page, so being below it means some earlier position of
        // the row reached a later page.
        if (page < row_last) return "a row's end on page " + std::to_string(page) + " before its cells'" + where;
        in_row = false;
        last_page = page;
      }
    }
    // The line is half-open and must contain p: a line from 0 to 10 serves position 9 but not 10.
    // Its start may stay or grow from one position to the next.
    const Span line = layout->LineAt(p);
    if (line.start > p || line.end <= p || line.start < last_line) return "line out of order at " + std::to_string(p);
    last_line = line.start;
  }
  for (std::int32_t page = 1; page <= pages; ++page)
    if (layout->PageStart(page) < 0 || layout->PageStart(page) > length) return "page start out of range";
  return "";
}

std::string RunTarget(std::string_view input) {
  const std::optional<Document> doc = Read(input);
  if (!doc) return "";
  for (ui::Element element : {ui::Element::Paragraphs, ui::Element::Pages}) {
    for (bool several : {true, false}) {
      ui::ScriptedAnswers answers;
      answers.element = element;
      answers.several_per_element = several;
      if (std::string broken = RunOnce(*doc, answers); !broken.empty()) return "the result: " + broken;
      // Page mode runs once, with several_per_element true, so there are three runs in all.
      if (element == ui::Element::Pages) break;
    }
  }
  return "";
}

std::string WriteTarget(std::string_view input) {
  const std::optional<Document> doc = Read(input);
  if (!doc) return "";
  std::string bytes;
  try {
    bytes = engine::ooxml::WriteDocxBytes(*doc);
  } catch (const std::exception& e) {
    return std::string("writing failed: ") + e.what();
  }
  auto back = engine::ooxml::ReadDocxBytes(bytes, "fuzz-written.docx");
  if (!back.ok()) return "what was written does not read: " + (back.error ? back.error->ToString() : std::string());
  // Compares every UTF-16 unit, marks and other special characters included, so a lost paragraph
  // mark shows up as well as lost letters.
  if (TextOf(back.document->main) != TextOf(doc->main)) return "the text read back differs";
  return CheckStory(back.document->main);
}

}  // namespace fuzz
