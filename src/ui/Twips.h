#pragma once

#include <QRect>

class QWidget;

// Positions and sizes of the windows are given in twips (1440 per inch);
// the screen's logical DPI turns them into pixels (15 twips a pixel at 96 DPI).
double TwipsPerPixel();
int TwipsToPixels(int twips);
int PixelsToTwips(int pixels);
QRect TwipsRect(int left, int top, int width, int height);
// Places a widget at a twips rectangle of its parent.
void PlaceTwips(QWidget& widget, int left, int top, int width, int height);
