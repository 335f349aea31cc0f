/*
 * Translates the toolkit-free form data into Qt values and applies them to widgets. Geometry in
 * points becomes pixel rectangles, and Dress gives a widget its name, style, font and colours,
 * getting the font through MakeFont and ResolveFamily, which looks up each name through fontconfig
 * and keeps the answer. The text helpers prepare captions and multi-line text. A QGuiApplication
 * must exist first, since screens and palettes come from it.
 */
#include "ui/qt/look.h"

#include <fontconfig/fontconfig.h>

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>
#include <cmath>
#include <map>
#include <mutex>

namespace ui::qt {

double LogicalDpi(const QWidget* window) {
  const QScreen* screen = window != nullptr ? window->screen() : nullptr;
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->logicalDotsPerInch() : 96.0;
}

int ToPixels(double points, double dpi) { return static_cast<int>(std::lround(points * dpi / 72.0)); }

// At 96 DPI a control 1 point from the left and 1 point wide spans pixels 1 to 3, so it is 2 wide,
// though 1 point alone rounds to 1. A neighbour starting at 2 points begins at that same 3.
QRect ToPixels(const Geometry& g, double dpi) {
  const int left = ToPixels(g.left, dpi);
  const int top = ToPixels(g.top, dpi);
  const int right = ToPixels(g.left + g.width, dpi);
  const int bottom = ToPixels(g.top + g.height, dpi);
  return QRect(left, top, right - left, bottom - top);
}

namespace {

// fontconfig's best match for a family name.
QString Match(const std::string& name) {
  QString family = QString::fromStdString(name);
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  // Both substitutions have to run before the match, so that the configuration's aliases and
  // defaults take part.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
    FcChar8* matched = nullptr;
    // The string belongs to `match`, so it is copied into a QString before the pattern is
    // destroyed.
    if (FcPatternGetString(match, FC_FAMILY, 0, &matched) == FcResultMatch && matched != nullptr)
      family = QString::fromUtf8(reinterpret_cast<const char*>(matched));
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return family;
}

// Stand-ins closer to a missing font than fontconfig's default: in Liberation Sans (Arial's
// metrics) Tahoma's captions wrap where they wrap in Tahoma and its lines keep their height;
// DejaVu Sans, fontconfig's default sans, is about a tenth wider.
struct StandIn {
  const char* font;
  const char* stand_in;
};
const StandIn kStandIns[] = {{"Tahoma", "Liberation Sans"}};

}  // namespace

QString ResolveFamily(const std::string& name) {
  static std::mutex mutex;
  static std::map<std::string, QString> cache;
  // The lock also covers the lookup, and answers last for the whole process, so a font installed
  // later goes unnoticed.
  const std::lock_guard lock(mutex);
  if (auto it = cache.find(name); it != cache.end()) return it->second;

  const QString wanted = QString::fromStdString(name);
  QString family = Match(name);
  if (family.compare(wanted, Qt::CaseInsensitive) != 0) {
    for (const StandIn& s : kStandIns) {
      if (name != s.font) continue;
      const QString stand_in = QString::fromLatin1(s.stand_in);
      if (Match(s.stand_in).compare(stand_in, Qt::CaseInsensitive) == 0) family = stand_in;
    }
  }
  cache.emplace(name, family);
  return family;
}

QFont MakeFont(const FontSpec& wanted) {
  QFont font(ResolveFamily(wanted.name));
  font.setPointSizeF(wanted.size);
  font.setBold(wanted.bold);
  return font;
}

QColor ToColor(Rgb rgb) { return QColor(rgb.r, rgb.g, rgb.b); }

void Dress(QWidget* w, QStyle* style, const Control& c) {
  w->setObjectName(QString::fromStdString(c.Name()));
  if (style != nullptr) w->setStyle(style);
  w->setFont(MakeFont(c.font));
  QPalette palette = w->palette();
  const QColor text = QGuiApplication::palette().color(QPalette::ButtonText);
  const QColor bg = ToColor(c.background);
  palette.setColor(QPalette::Window, bg);
  palette.setColor(QPalette::Button, bg);
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::ButtonText, text);
  palette.setColor(QPalette::Text, text);
  w->setPalette(palette);
  // Without this, a plain widget such as a label would not paint its background colour.
  w->setAutoFillBackground(true);
}

void CentreOnScreen(QWidget* window) {
  const QScreen* screen = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  const QRect frame = window->frameGeometry();
  // A window's position is that of its frame, title bar included.
  window->move(area.center() - QPoint((frame.width() - 1) / 2, (frame.height() - 1) / 2));
}

QString MnemonicCaption(const Control& c) {
  const std::string& caption = c.Caption();
  const std::size_t at = AcceleratorIndex(c);
  QString out;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    // `at` is a byte offset, like `i`. With the letter 'o', "Close the original" becomes "Cl&ose
    // the original".
    if (i == at) out += QLatin1Char('&');
    if (caption[i] == '&') out += QLatin1Char('&');
    // Captions are UTF-8; copy every byte of a multi-byte character together.
    std::size_t len = 1;
    const auto lead = static_cast<unsigned char>(caption[i]);
    if (lead >= 0xF0) len = 4;
    else if (lead >= 0xE0) len = 3;
    else if (lead >= 0xC0) len = 2;
    // The min keeps a character cut off at the end of the caption from being read past it.
    out += QString::fromUtf8(caption.data() + i, static_cast<qsizetype>(std::min(len, caption.size() - i)));
    i += len - 1;
  }
  return out;
}

QString DisplayText(const std::string& text) {
  QString out = QString::fromStdString(text);
  // Pairs go first; otherwise "\r\n" would turn into two line ends.
  out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return out;
}

}  // namespace ui::qt
