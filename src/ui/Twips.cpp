/*
 * Converts between twips and pixels with one factor, taken from the primary screen's horizontal
 * DPI and used for vertical measures too.
 */
#include "ui/Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

double TwipsPerPixel() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchX() : 96.0;
    // At 120 DPI this gives 12 twips a pixel; without a usable DPI, 96 is assumed.
    return 1440.0 / (dpi > 0 ? dpi : 96.0);
}

int TwipsToPixels(int twips) {
    return static_cast<int>(std::lround(twips / TwipsPerPixel()));
}

int PixelsToTwips(int pixels) {
    return static_cast<int>(std::lround(pixels * TwipsPerPixel()));
}

QRect TwipsRect(int left, int top, int width, int height) {
    return {TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height)};
}

void PlaceTwips(QWidget& widget, int left, int top, int width, int height) {
    widget.setGeometry(TwipsRect(left, top, width, height));
}
