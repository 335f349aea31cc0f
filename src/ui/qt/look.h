#pragma once
// How the views turn the form models' data into Qt: points into pixels at the screen's logical
// DPI, font names into installed families, captions into mnemonic text.

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include "ui/control.h"

class QScreen;
class QStyle;
class QWidget;

namespace ui::qt {

// Logical DPI of the screen a window opens on (the primary screen when it has none yet).
double LogicalDpi(const QWidget* window);

// A rectangle given in points, in logical pixels: each edge is rounded on its own, so every
// edge lies within half a pixel of its exact place and neighbouring controls never overlap.
QRect ToPixels(const Geometry& g, double dpi);
int ToPixels(double points, double dpi);

// The installed family that stands in for `name`: the font itself when fontconfig has it; for
// Tahoma, else Liberation Sans when installed (the closest in widths and line height); else
// fontconfig's best match for the name (Liberation Serif for Times New Roman on Debian).
QString ResolveFamily(const std::string& name);
QFont MakeFont(const FontSpec& wanted);

QColor ToColor(Rgb rgb);

// Dresses the widget of control `c`: its object name, `style` (none: the application's), the
// control's font, its background as window and button colour, and the desktop's button-text
// colour for all text.
void Dress(QWidget* w, QStyle* style, const Control& c);

// Moves a window so that its frame (or, before it has one, its client area) stands in the
// middle of its screen's available area.
void CentreOnScreen(QWidget* window);

// The caption with its accelerator marked for Qt ("&" before the first occurrence of the
// letter, without regard to case); literal ampersands are doubled.
QString MnemonicCaption(const Control& c);

// Text as Qt lays it out: a carriage return (alone or before a line feed) ends a line.
QString DisplayText(const std::string& text);

}  // namespace ui::qt
