#pragma once
// A compact notation for building documents inside tests.
//
//   ParseFixture("Hello [+Alice@2001-12-21T14:05:09:world] and [-Bob:this]¶")
//
// Text is UTF-8; every character stands for itself except the following.
//
// Marks
//   ¶        paragraph mark (character 13)
//   ¤        end-of-cell mark (character 7); ends the last paragraph of a table cell
//   ¦        end-of-row mark (character 7); a paragraph of its own, after the row's last cell
//   ↡        page break (character 12)
//   ↵        line break (character 11)
//   →        tab (character 9); a literal tab works too
//   A line break in the notation itself ("\n") is ignored, so fixtures and dumps may be laid
//   out one paragraph to a line. A document that does not end with ¶ gets a final ¶.
//
// Brackets (they nest; a bracket may span marks)
//   [+who@when:text]  insertion         [+Bob:text]  undated      [+text]  no author, undated
//   [-who@when:text]  deletion          (same forms)
//   [~who@when:text]  property change (a formatting change; on a mark: of its paragraph)
//   [*text]           bold
//   [/text]           italic
//   [_text]           single underline
//   [^props:text]     any character formatting, space separated:
//                       b  i  strike  dstrike  caps  smallcaps  vanish
//                       (each also as !b, !i, ...: explicitly off)
//                       u=single|double|words|thick|dotted|dash|wave|none
//                       sz=HALFPOINTS  font=NAME  color=RRGGBB|auto  hl=NAME  cstyle=STYLEID
//                       super  sub
//   [T ... ]          a table: its rows are written inside, each cell's content ending with ¤
//                     and each row with ¦; a [T ... ] inside a cell is a nested table.
//                     Example: "Before¶[Ta¤b¤¦c¤d¤¦]After¶" (two rows of two cells).
//   `who` is an author name (no ':' or '@' in it); `when` is YYYY-MM-DDThh:mm:ss or YYYY-MM-DD
//   (midnight). The author part, with its colon, may be left out: "[+text]" is an insertion
//   with an empty author and no date; write "[+:a:b]" for an authorless "a:b".
//   Nested revision brackets give one character several marks: "[-Bob:[+Alice:x]]" is an
//   insertion by Alice deleted by Bob.
//
// Paragraph properties
//   {props}  anywhere in a paragraph applies to that paragraph's mark (the next ¶, ¤ or ¦):
//              style=STYLEID  align=left|center|right|both|distribute  keepnext  keeplines
//              pagebreak (page break before)  nowidow
//              border=LETTERS: single borders on the sides named, of t l b r and h (between)
//              indent=LEFT,RIGHT,FIRST (twips; FIRST negative for hanging)
//              before=TWIPS  after=TWIPS  num=NUMID.LEVEL  outline=N
//              sect=nextpage|continuous|evenpage|oddpage (this paragraph ends a section)
//   Every style id named by style= or cstyle= that the document does not define is added to its
//   style sheet (paragraph or character style, name = id).
//
// Escapes: \[ \] \{ \} \\ \¶ \¤ \¦ \↡ \↵ \→ stand for the character itself.
//
// Malformed notation (an unclosed bracket, an unknown property, a bad date) is a fault in the
// test: ParseFixture throws std::invalid_argument naming the byte offset.

#include <string_view>

#include "engine/model/document.h"

namespace engine::model {

Document ParseFixture(std::string_view notation);

// A story in the same notation (the final mark is not added): for building pieces to insert.
Story ParseFixtureStory(std::string_view notation);

}  // namespace engine::model
