// Points into pixels and captions into mnemonic text.
#include <gtest/gtest.h>

#include "ui/qt/look.h"

namespace {

TEST(Look, EdgesRoundEachOnItsOwn) {
  const struct {
    double dpi;
    ui::Geometry g;
    QRect px;
  } cases[] = {
      {96, {261, 24.25, 12, 19.5}, QRect(348, 32, 16, 26)},
      {96, {260.25, 102.5, 13.5, 21.75}, QRect(347, 137, 18, 29)},
      {96, {0, 174, 294, 114}, QRect(0, 232, 392, 152)},
      // At 120 dpi an edge at 81.75 pt lies at 136.25 px: widths follow the rounded edges, so
      // that controls side by side neither overlap nor leave a gap.
      {120, {24, 6, 81.75, 18}, QRect(40, 10, 136, 30)},
      {144, {6, 132, 60, 30}, QRect(12, 264, 120, 60)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ui::qt::ToPixels(c.g, c.dpi), c.px) << c.dpi << " " << c.g.left << "," << c.g.top;
    const QRect r = ui::qt::ToPixels(c.g, c.dpi);
    EXPECT_LE(std::abs(r.left() - c.g.left * c.dpi / 72), 0.5);
    EXPECT_LE(std::abs(r.left() + r.width() - (c.g.left + c.g.width) * c.dpi / 72), 0.5);
  }
}

TEST(Look, AcceleratorUnderlinedAtItsFirstOccurrence) {
  const struct {
    const char* caption;
    char accelerator;
    const char* text;
  } cases[] = {
      {"Paragraphs", 'p', "&Paragraphs"},
      {"Create and printout", 'p', "Create and &printout"},
      {"Pages", 'a', "P&ages"},
      {"Cancel", 'e', "Canc&el"},
      {"3 lines", 'l', "3 &lines"},
      {"Close", 0, "Close"},
      {"Tom & Jerry", 'j', "Tom && &Jerry"},  // a literal ampersand stays one
      {"Wait", 'x', "Wait"},                   // a letter the caption lacks marks nothing
      {"Отмена", 0, "Отмена"},
  };
  for (const auto& c : cases) {
    ui::Control control("c", ui::ControlKind::CommandButton);
    control.SetCaption(c.caption);
    control.accelerator = c.accelerator;
    EXPECT_EQ(ui::qt::MnemonicCaption(control), QString::fromUtf8(c.text)) << c.caption;
  }
}

TEST(Look, CarriageReturnsEndLines) {
  EXPECT_EQ(ui::qt::DisplayText("Mirabend 1.0\rThis"), "Mirabend 1.0\nThis");
  EXPECT_EQ(ui::qt::DisplayText("a\r\nb\rc"), "a\nb\nc");
}

}  // namespace
