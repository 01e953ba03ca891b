// Positions and sizes are designed in twips (1/1440 inch) and turned into
// pixels at the screen's logical resolution, so the layout keeps its
// proportions on any screen.
#pragma once

#include <QFont>
#include <QRect>
#include <QWidget>
#include <cmath>

namespace tolvane::ui {

inline constexpr int kTwipsPerInch = 1440;

inline int TwipsToPixels(int twips, int dpi) {
    return static_cast<int>(std::lround(static_cast<double>(twips) * dpi / kTwipsPerInch));
}

inline int PixelsToTwips(int pixels, int dpi) {
    return static_cast<int>(std::lround(static_cast<double>(pixels) * kTwipsPerInch / dpi));
}

// Places `w` at a design position given in twips, relative to its parent.
inline void PlaceInTwips(QWidget* w, int left, int top, int width, int height) {
    const int dx = w->logicalDpiX();
    const int dy = w->logicalDpiY();
    w->setGeometry(TwipsToPixels(left, dx), TwipsToPixels(top, dy), TwipsToPixels(width, dx),
                   TwipsToPixels(height, dy));
}

// The forms' font: the controls are sized in twips for an 8-point sans serif
// of Arial's widths; a wider desktop font would cut their captions short.
inline QFont FormFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Arial"),
                      QStringLiteral("Liberation Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    return font;
}

}  // namespace tolvane::ui
