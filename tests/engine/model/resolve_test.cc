// Effective formatting: defaults, basedOn chains, table, paragraph and character styles,
// numbering levels, theme fonts, toggles; list labels.

#include <gtest/gtest.h>

#include "engine/model/document.h"
#include "engine/model/resolve.h"

namespace {

using namespace engine::model;

std::shared_ptr<Definitions> Defs() {
  auto d = std::make_shared<Definitions>();
  StyleSheet& s = d->styles;
  s.default_rpr.size = 22;
  s.default_rpr.fonts.ascii_theme = "minorHAnsi";
  s.default_ppr.spacing.after = 160;
  d->theme.minor_latin = "Calibri";
  d->theme.major_latin = "Calibri Light";

  Style normal{.id = "Normal", .type = StyleType::Paragraph, .is_default = true};
  Style heading{.id = "Heading1", .type = StyleType::Paragraph, .based_on = "Normal"};
  heading.rpr.bold = true;
  heading.rpr.size = 32;
  heading.rpr.fonts.ascii_theme = "majorHAnsi";
  heading.ppr.keep_next = true;
  heading.ppr.spacing.before = 240;
  heading.ppr.tabs = {{.pos = 720}, {.pos = 1440}};
  Style heading2{.id = "Heading2", .type = StyleType::Paragraph, .based_on = "Heading1"};
  heading2.rpr.size = 26;
  heading2.ppr.tabs = {{.pos = 720, .align = TabAlign::Clear}, {.pos = 360, .align = TabAlign::Right}};
  Style strong{.id = "Strong", .type = StyleType::Character};
  strong.rpr.bold = true;
  Style loop_a{.id = "A", .type = StyleType::Paragraph, .based_on = "B"};
  loop_a.ppr.jc = Justification::Center;
  Style loop_b{.id = "B", .type = StyleType::Paragraph, .based_on = "A"};
  Style grid{.id = "Grid", .type = StyleType::Table};
  grid.ppr.spacing.after = 0;
  grid.tblpr = TableProps{.jc = Justification::Center, .borders = {.top = BorderLine{.style = "single", .size = 4}}};
  Style list{.id = "List", .type = StyleType::Paragraph, .based_on = "Normal"};
  list.ppr.numbering = NumberingRef{.num_id = 1, .level = 0};
  for (Style* st : {&normal, &heading, &heading2, &strong, &loop_a, &loop_b, &grid, &list}) s.styles[st->id] = *st;

  AbstractNum an{.id = 7};
  NumberingLevel l0{.ilvl = 0, .start = 1, .num_fmt = "decimal", .lvl_text = "%1."};
  l0.ppr.ind.left = 720;
  l0.ppr.ind.hanging = 360;
  NumberingLevel l1{.ilvl = 1, .start = 1, .num_fmt = "lowerLetter", .lvl_text = "%1.%2)"};
  NumberingLevel l2{.ilvl = 2, .start = 1, .num_fmt = "lowerRoman", .lvl_text = "(%3)"};
  an.levels = {l0, l1, l2};
  d->numbering.abstracts[7] = an;
  d->numbering.nums[1] = Num{.id = 1, .abstract_id = 7};
  d->numbering.nums[2] = Num{.id = 2, .abstract_id = 7, .start_overrides = {{0, 5}}};
  AbstractNum bullets{.id = 8};
  bullets.levels = {NumberingLevel{.ilvl = 0, .num_fmt = "bullet", .lvl_text = "\xE2\x80\xA2"}};
  d->numbering.abstracts[8] = bullets;
  d->numbering.nums[3] = Num{.id = 3, .abstract_id = 8};
  return d;
}

TEST(Resolve, ParagraphThroughDefaultsAndChains) {
  Resolver r(Defs());
  EffectivePara plain = r.Para(ParaProps{});
  EXPECT_EQ(plain.style, "Normal");
  EXPECT_EQ(plain.space_after, 160);
  EXPECT_FALSE(plain.keep_next);

  ParaProps h2{.style = "Heading2"};
  h2.spacing.after = 0;
  EffectivePara e = r.Para(h2);
  EXPECT_TRUE(e.keep_next);         // from Heading1, two links up
  EXPECT_EQ(e.space_before, 240);   // inherited
  EXPECT_EQ(e.space_after, 0);      // direct
  ASSERT_EQ(e.tabs.size(), 2u);     // 720 cleared, 360 added, 1440 kept; sorted
  EXPECT_EQ(e.tabs[0].pos, 360);
  EXPECT_EQ(e.tabs[0].align, TabAlign::Right);
  EXPECT_EQ(e.tabs[1].pos, 1440);

  // A basedOn cycle ends; the style's own properties hold.
  EXPECT_EQ(r.Para(ParaProps{.style = "A"}).jc, Justification::Center);
  // An unknown style id falls back to the defaults.
  EXPECT_EQ(r.Para(ParaProps{.style = "Nope"}).space_after, 160);
  // A table style's paragraph properties lie under the paragraph style's.
  TableProps t{.style = "Grid"};
  EXPECT_EQ(r.Para(ParaProps{}, &t).space_after, 0);
}

// A style's automatic space (beforeAutospacing, afterAutospacing) holds until a paragraph or a
// style based on it states the space in twips without stating the automatic one again.
TEST(Resolve, StatedSpaceReplacesAutomaticSpaceFromAStyle) {
  auto defs = Defs();
  Style web{.id = "Web", .type = StyleType::Paragraph, .based_on = "Normal"};
  web.ppr.spacing.before_auto = true;
  web.ppr.spacing.after_auto = true;
  defs->styles.styles["Web"] = web;
  Style web_before{.id = "WebBefore", .type = StyleType::Paragraph, .based_on = "Web"};
  web_before.ppr.spacing.before = 0;
  defs->styles.styles["WebBefore"] = web_before;
  Resolver r(defs);

  EffectivePara inherited = r.Para(ParaProps{.style = "Web"});
  EXPECT_TRUE(inherited.before_auto);
  EXPECT_TRUE(inherited.after_auto);

  ParaProps stated{.style = "Web"};
  stated.spacing.before = 0;
  stated.spacing.after = 0;
  EffectivePara e = r.Para(stated);
  EXPECT_FALSE(e.before_auto);
  EXPECT_FALSE(e.after_auto);
  EXPECT_EQ(e.space_before, 0);

  // Through a style chain, one side at a time.
  EffectivePara chained = r.Para(ParaProps{.style = "WebBefore"});
  EXPECT_FALSE(chained.before_auto);
  EXPECT_TRUE(chained.after_auto);

  // Stated together with the automatic space, the automatic one wins again.
  ParaProps both{.style = "Web"};
  both.spacing.before = 0;
  both.spacing.before_auto = true;
  EXPECT_TRUE(r.Para(both).before_auto);
}

TEST(Resolve, NumberingIndentsLieBetweenStyleAndDirect) {
  Resolver r(Defs());
  EffectivePara e = r.Para(ParaProps{.style = "List"});
  ASSERT_TRUE(e.numbering);
  EXPECT_EQ(e.numbering->num_id, 1);
  EXPECT_EQ(e.ind_left, 720);
  EXPECT_EQ(e.ind_first_line, -360);
  ParaProps direct{.style = "List"};
  direct.ind.first_line = 0;
  EXPECT_EQ(r.Para(direct).ind_first_line, 0);
  // numId 0 switches the style's numbering off.
  ParaProps off{.style = "List", .numbering = NumberingRef{.num_id = 0}};
  EXPECT_FALSE(r.Para(off).numbering);
}

TEST(Resolve, CharacterToggles_Sizes_ThemeFonts) {
  Resolver r(Defs());
  EffectiveChar plain = r.Char(CharProps{});
  EXPECT_EQ(plain.size, 22);
  EXPECT_EQ(plain.font_ascii, "Calibri");
  EXPECT_FALSE(plain.bold);

  ParaProps h1{.style = "Heading1"};
  EffectiveChar head = r.Char(CharProps{}, &h1);
  EXPECT_TRUE(head.bold);
  EXPECT_EQ(head.size, 32);
  EXPECT_EQ(head.font_ascii, "Calibri Light");
  // A bold character style in a bold paragraph style toggles bold off; direct formatting is absolute.
  EXPECT_FALSE(r.Char(CharProps{.style = "Strong"}, &h1).bold);
  EXPECT_TRUE(r.Char(CharProps{.style = "Strong", .bold = true}, &h1).bold);
  // A direct font name replaces the inherited theme reference.
  CharProps named;
  named.fonts.ascii = "Arial";
  EXPECT_EQ(r.Char(named, &h1).font_ascii, "Arial");
}

TEST(Resolve, TableStyleUnderDirect) {
  Resolver r(Defs());
  EffectiveTable t = r.Table(TableProps{.style = "Grid"});
  EXPECT_EQ(t.jc, Justification::Center);
  EXPECT_EQ(t.borders, (TableBorders{.top = BorderLine{.style = "single", .size = 4}}));
  EXPECT_EQ(r.Table(TableProps{.style = "Grid", .jc = Justification::Right}).jc, Justification::Right);
}

TEST(ListLabels, CountLevelsRestartAndFormats) {
  Resolver r(Defs());
  ListCounter lists(r);
  auto para = [&](int num, int level) {
    EffectivePara p;
    p.numbering = NumberingRef{.num_id = num, .level = level};
    return lists.Next(p);
  };
  EXPECT_EQ(para(1, 0), u"1.");
  EXPECT_EQ(para(1, 1), u"1.a)");
  EXPECT_EQ(para(1, 1), u"1.b)");
  EXPECT_EQ(para(1, 0), u"2.");
  EXPECT_EQ(para(1, 1), u"2.a)");  // a deeper level restarts after a higher one
  EXPECT_EQ(para(1, 2), u"(i)");
  EXPECT_EQ(para(1, 2), u"(ii)");
  EXPECT_EQ(para(2, 0), u"5.");    // another num of the same list, with a start override
  EXPECT_EQ(para(3, 0), u"\u2022");
  EXPECT_EQ(lists.Next(EffectivePara{}), u"");
  EXPECT_EQ(para(99, 0), u"");     // undefined numbering
}

TEST(ListLabels, NumberFormats) {
  struct {
    int value;
    const char* fmt;
    std::u16string out;
  } cases[] = {{3, "decimal", u"3"}, {28, "lowerLetter", u"bb"}, {1, "upperLetter", u"A"}, {1994, "upperRoman", u"MCMXCIV"},
               {4, "lowerRoman", u"iv"}, {7, "decimalZero", u"07"}, {12, "ordinal", u"12th"}, {22, "ordinal", u"22nd"},
               {5, "none", u""}, {9, "cardinalText", u"9"}};
  for (const auto& c : cases) EXPECT_EQ(FormatNumber(c.value, c.fmt), c.out) << c.fmt << " " << c.value;
}

}  // namespace
