#pragma once
// The layout with real font metrics: paragraphs are broken into lines with the advances of the
// fonts their formatting names (greedy filling, break opportunities from ICU), and the lines
// are placed on the pages of their sections with the pagination rules of a word processor.
//
// After Update, the paragraphs an edit did not touch keep their measured lines; the pages are
// placed again from the page holding the edit until they line up with the old pages.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/layout/document_layout.h"
#include "engine/layout/laid_out.h"

namespace engine::layout {

class FontCache;

struct TextLayoutOptions {
  // Keep positioned glyph runs in Pages() (for drawing); off, only lines and pages are kept.
  bool glyphs = false;
  // Set when the document is one note's story laid out on its own: the label its reference
  // mark shows ("3", "iv").
  std::u16string note_label;
  // Set: each page is handed here as soon as nothing more goes on it (with its footnotes), in
  // order, and its lines and the measured lines and glyph pieces of the paragraphs placed
  // before it are released after the call (the sink may move the lines away), so that drawing
  // holds one page at a time. Pages() then keeps the pages without their lines, and Lines()
  // and the page queries other than PageCount are not answered (a drawing asks none). Update
  // on such a layout lays the document out again (Rebuild).
  std::function<void(LaidOutPage&)> page_sink;
  // Keep the lines: each page's in Pages(), and each paragraph's as measured, so that Update
  // measures again only the paragraphs an edit touched. Off, for a layout that is only asked
  // positions: a page's lines and the measured lines of the paragraphs placed before it go as
  // soon as the next page starts, and paragraphs are measured side by side a stretch at a time,
  // the next stretch on the other threads while pagination places the one before; Lines() and
  // the page queries answer all the same, and Update measures again the paragraphs of the
  // pages it places again.
  bool keep_lines = true;
  // Set: the fonts (faces, their shaping caches and width tables) of the layout this one serves
  // (a note's or a header's story laid out for the body's), used from one thread at a time;
  // null: fonts of its own.
  std::shared_ptr<FontCache> fonts;
};

class TextLayout : public DocumentLayout {
 public:
  explicit TextLayout(TextLayoutOptions options = {});
  ~TextLayout() override;

  void Rebuild(const model::Document& doc) override;
  void Update(const model::Document& doc, const Edit& edit) override;
  std::int32_t PageCount() const override;
  std::int32_t PageOf(Pos p) const override;
  Pos PageStart(std::int32_t page) const override;
  Span LineAt(Pos p) const override;

  // The pages as laid out (lines always; glyph runs when options.glyphs).
  const std::vector<LaidOutPage>& Pages() const;
  // Every line of the main story in story order, with the page (1-based) it stands on.
  struct LineEntry {
    Span source;
    std::int32_t page = 1;
  };
  const std::vector<LineEntry>& Lines() const;
  // The label a note reference shows: footnotes and endnotes numbered apart in the order of
  // their references, endnotes in lower-case roman numerals ("3", "iv").
  std::u16string NoteLabel(const model::NoteRef& note) const;
  // Paragraphs measured again by the last Rebuild or Update (for tests of the incremental path).
  int ParagraphsMeasured() const;
  // Pages placed again by the last Update (all of them after Rebuild).
  int PagesPlaced() const;

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine::layout
